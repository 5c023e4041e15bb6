// A virtual X server (Xvfb) of a benchmark's own, on a display number it picks itself, 1600 x 1000
// at 24 bits, listening on no network; it ends with the object, or with the benchmark should the
// benchmark die.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class VirtualXServer {
public:
    VirtualXServer() {
        int fd[2];
        if (pipe(fd) != 0) {
            why_ = "no pipe for the X server's display number";
            return;
        }
        server_ = fork();
        if (server_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fd[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string number = std::to_string(fd[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-screen", "0", "1600x1000x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd[1]);
        std::string number;
        char c;
        while (read(fd[0], &c, 1) == 1 && c != '\n') number += c;
        close(fd[0]);
        if (server_ < 0 || number.empty()) {
            why_ = "the virtual X server (Xvfb) did not start";
            return;
        }
        name_ = ":" + number;
    }
    ~VirtualXServer() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    // The display's name (":N"), empty where it did not start; then why() says why.
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }

private:
    pid_t server_ = -1;
    std::string name_;
    std::string why_;
};
