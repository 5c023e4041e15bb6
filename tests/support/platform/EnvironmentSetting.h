// One environment variable set for a test's scope, and put back as it was after it.
#pragma once

#include <cstdlib>
#include <string>

class TestEnvironmentSetting {
public:
    TestEnvironmentSetting(const char* name, const std::string& value) : name_(name) {
        if (const char* saved = std::getenv(name)) saved_ = saved, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~TestEnvironmentSetting() {
        if (had_)
            setenv(name_.c_str(), saved_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    TestEnvironmentSetting(const TestEnvironmentSetting&) = delete;
    TestEnvironmentSetting& operator=(const TestEnvironmentSetting&) = delete;

private:
    std::string name_, saved_;
    bool had_ = false;
};
