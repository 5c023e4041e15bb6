// A private CUPS scheduler for the printing tests: its own configuration folder, a local
// socket and one raw queue whose device is a file (written whole by a small backend of the
// test's own, then renamed into place), with CUPS_SERVER pointing the program at it.
// Stopped by its process id. started() is false, with why, when cupsd cannot run here.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

extern char** environ;

class PrivateCups {
public:
    explicit PrivateCups(const std::string& folder, const std::string& queue = "lumivar-test")
        : folder_(folder), queue_(queue) {
        for (const char* sub : {"", "/spool", "/spool/tmp", "/cache", "/state", "/out", "/logs", "/ppd", "/bin",
                                "/bin/backend"})
            mkdir((folder_ + sub).c_str(), 0755);
        // The scheduler writes the device file as its own user.
        chmod((folder_ + "/out").c_str(), 0777);
        chmod((folder_ + "/spool").c_str(), 0777);
        chmod((folder_ + "/spool/tmp").c_str(), 01777);
        const std::string& socket_folder = process_socket_folder();
        socket_ = (socket_folder.empty() ? folder_ : socket_folder) + "/cups.sock";
        unlink(socket_.c_str());  // an earlier scheduler's, were it left: not this one's yet
        symlink("/usr/lib/cups/daemon", (folder_ + "/bin/daemon").c_str());
        symlink("/usr/lib/cups/notifier", (folder_ + "/bin/notifier").c_str());
        const std::string backend = folder_ + "/bin/backend/lumivartest";
        std::ofstream(backend) << "#!/bin/sh\n"
                                  "[ $# -eq 0 ] && { echo 'direct lumivartest \"Unknown\" \"Lumivar test\"'; exit 0; }\n"
                                  "out=\"${DEVICE_URI#lumivartest:}\"\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                                  "mv \"$out.part\" \"$out\"\n";
        chmod(backend.c_str(), 0700);
        std::ofstream(folder_ + "/cupsd.conf") << "Listen " << socket_ << "\nLogLevel warn\nBrowsing Off\n"
                                               << "DefaultAuthType None\nWebInterface No\n"
                                               << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                               << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
        std::ofstream(folder_ + "/cups-files.conf")
            << "ServerBin " << folder_ << "/bin\nServerRoot " << folder_ << "\nRequestRoot " << folder_ << "/spool\nTempDir "
            << folder_ << "/spool/tmp\nCacheDir " << folder_ << "/cache\nStateDir " << folder_ << "/state\nErrorLog "
            << folder_ << "/logs/error_log\nAccessLog " << folder_ << "/logs/access_log\nPageLog " << folder_
            << "/logs/page_log\nSystemGroup root\n";
        std::ofstream(folder_ + "/printers.conf") << "<DefaultPrinter " << queue_ << ">\nInfo Lumivar test queue\n"
                                                  << "DeviceURI lumivartest:" << output() << "\nState Idle\n"
                                                  << "Accepting Yes\nShared No\n</DefaultPrinter>\n";
        const std::string conf = folder_ + "/cupsd.conf", files = folder_ + "/cups-files.conf";
        const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        const char* paths[] = {"/usr/sbin/cupsd", "/sbin/cupsd"};
        for (const char* path : paths)
            if (access(path, X_OK) == 0 &&
                posix_spawn(&pid_, path, nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
                break;
        if (pid_ <= 0) {
            why_ = "cupsd is not installed";
            return;
        }
        for (int i = 0; i < 100 && !started(); ++i) {
            struct stat st;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                why_ = "cupsd stopped at once (see " + folder_ + "/logs/error_log)";
                return;
            }
            if (stat(socket_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ready_ = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ready_) why_ = "cupsd made no socket in ten seconds";
        // The socket comes before the queue is loaded: ready once the queue answers.
        const std::string ask = "lpstat -h '" + socket_ + "' -p '" + queue_ + "' >/dev/null 2>&1";
        bool answers = false;
        for (int i = 0; ready_ && i < 100 && !(answers = std::system(ask.c_str()) == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ready_ && !answers) {
            ready_ = false;
            why_ = "cupsd's queue did not answer in ten seconds";
        }
        const char* old = std::getenv("CUPS_SERVER");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("CUPS_SERVER", socket_.c_str(), 1);
    }
    ~PrivateCups() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (had_) setenv("CUPS_SERVER", old_.c_str(), 1);
        else unsetenv("CUPS_SERVER");
        unlink(socket_.c_str());
    }
    bool started() const { return ready_; }
    const std::string& why() const { return why_; }
    const std::string& queue() const { return queue_; }
    std::string output() const { return folder_ + "/out/jobs.out"; }
    // Waits until a job's data has landed in the device file and stopped growing, then takes it
    // away (so that the next job is told apart); empty when none came.
    std::string take_job(int seconds = 30) {
        for (int i = 0; i < seconds * 10; ++i) {
            std::ifstream in(output(), std::ios::binary);
            if (in) {
                std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                unlink(output().c_str());
                return data;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

private:
    // The print library reads the server once a process: every scheduler of the process listens
    // on one socket path, or a later test's jobs would go to the first one's closed socket. A
    // local socket's path holds at most 107 bytes and a deep checkout's folder can pass that, so
    // the socket lies in a short folder of the process's own under the temporary folder,
    // removed as the process ends.
    static const std::string& process_socket_folder() {
        struct Folder {
            std::string path;
            pid_t owner = getpid();
            Folder() {
                const char* tmp = std::getenv("TMPDIR");
                std::string pattern =
                    std::string(tmp && *tmp && std::strlen(tmp) < 64 ? tmp : "/tmp") + "/lvcups-XXXXXX";
                if (mkdtemp(pattern.data())) path = pattern;
            }
            ~Folder() {
                if (!path.empty() && getpid() == owner) rmdir(path.c_str());
            }
        };
        static Folder folder;
        return folder.path;
    }
    std::string folder_, queue_, socket_, why_, old_;
    pid_t pid_ = 0;
    bool ready_ = false, had_ = false;
};
