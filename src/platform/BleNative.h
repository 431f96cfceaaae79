#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nolvi {

// The native BLE central plug-in: a method table called by name, with text arguments, and
// "~"-separated text messages posted back to the receiver on the main thread. Arguments and
// message fields are texts: a bool "true"/"false", an int in decimal, a float in decimal with a
// point, a byte array in standard base64 with padding. A message of a kind with fields carries
// exactly its number of fields, so no field may itself contain "~". Call may come from any
// thread (the wrapper's NolviUpdate is made from the road server's receive thread).
class BleNative {
public:
    using Receiver = std::function<void(const std::string& message)>;
    virtual ~BleNative() = default;
    // Calls a plug-in method; the reply, if the method has one, is returned as text.
    virtual std::string Call(const std::string& method, const std::vector<std::string>& args) = 0;
    virtual void SetReceiver(Receiver receiver) = 0;
};

}  // namespace nolvi
