#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nolvi::walk {

// A new rider, as a rider would make one: logs the current rider out from the profile page,
// opens the registration from the login page, sends it once with mistakes (the demo rider's
// e-mail, a short password confirmed wrong, no last name, the terms not accepted) and shows the
// server's field errors, puts them right and sends it again, until the new rider is logged in on
// the home page. Each shown screen stays `hold` seconds. Reports once, with the error text on
// failure.
class RegistrationFlow {
public:
    using Done = std::function<void(const std::string& error)>;
    RegistrationFlow(std::string takenEmail, Done done,
                     std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

    // The new rider's e-mail and what the side panel calls them once logged in.
    const std::string& Email() const { return email_; }
    const std::string& ShownName() const { return shownName_; }

private:
    enum class Stage {
        Idle,
        WaitProfile,
        WaitConfirm,
        WaitLoginForm,
        HoldLogin,
        WaitForm,
        WaitErrors,
        HoldErrors,
        WaitHome,
        HoldHome,
        Done
    };
    void Finish(const std::string& error);
    void Note(const std::string& text) const;
    bool Type(const char* field, const std::string& text);
    bool Tap(const char* control);

    std::string takenEmail_;
    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::string email_;
    std::string shownName_;
    std::chrono::steady_clock::time_point deadline_, holdUntil_, reopened_;
};

// The registration form shows a field error now.
bool RegistrationErrorsShown();

}  // namespace nolvi::walk
