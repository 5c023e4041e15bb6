#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/Alerts.h"

namespace {

class AlertLog : public ::testing::Test {
protected:
    void SetUp() override {
        char path[] = "/tmp/alert-log-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = path;
        set_alert_log_path(path_);
    }
    void TearDown() override {
        set_no_alerts(false);
        set_alert_log_path("");
        std::remove(path_.c_str());
    }
    std::string contents() const {
        std::ifstream in(path_);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string path_;
};

}  // namespace

TEST_F(AlertLog, AlertsOffAreLoggedOneLineEach) {
    set_no_alerts(true);
    EXPECT_EQ(stop_alrt(540), 1);
    EXPECT_EQ(stop_alrt(6), 1);
    EXPECT_EQ(contents(),
              "Alert: Alert number '540' was triggered.\nAlert: Alert number '6' was triggered.\n");
}

TEST_F(AlertLog, AlertsOnAreNotLogged) {
    set_no_alerts(false);
    EXPECT_EQ(stop_alrt(540), 2);  // no alert resource to show
    EXPECT_EQ(contents(), "");
}

TEST(Alerts, LogLivesBesideTheProgram) {
    const std::string path = alert_log_path();
    EXPECT_EQ(path.substr(path.size() - 14), "/alert_log.txt");
}
