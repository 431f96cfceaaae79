#pragma once

#include <functional>
#include <memory>
#include <string>

#include "walk/Walk.h"

namespace nolvi::walk {

// `nolvi --demo --screenshots DIR`: logs in with the demo account, then runs the developer's
// screenshot tool over the main pages and the tutorial screens into DIR/<width>x<height>/.
// Reports once: true when every picture was written.
class Screenshots {
public:
    using Done = std::function<void(bool ok)>;
    Screenshots(Account account, std::string folder, Done done);
    ~Screenshots();
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    void Start();
    // Call after each tick of the app.
    void Frame();

private:
    void TakeThem();
    void Finish(bool ok);

    std::string folder_;
    Done done_;
    std::unique_ptr<AutoLogin> login_;
    bool loggedIn_ = false;
    bool finished_ = false;
};

}  // namespace nolvi::walk
