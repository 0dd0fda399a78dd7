#pragma once
// What other clients send the server, seen from the server: the RECORD
// extension on connections of the recorder's own. Tests use it to check
// what the window manager asks of the server, not what it believes it asked.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/xserver.h"

namespace halvane::e2e {

// One core request as a client sent it (its own byte order, little-endian
// here), whole: header and data.
using RawRequest = std::vector<uint8_t>;

// Records every client's core requests of one opcode, from a successful
// start() until stop().
class RequestRecorder {
public:
    RequestRecorder(std::string display, uint8_t opcode);
    ~RequestRecorder();
    RequestRecorder(const RequestRecorder&) = delete;
    RequestRecorder& operator=(const RequestRecorder&) = delete;

    // Returns once the server records (false with the reason when it cannot).
    Result<void> start();
    // Ends the recording and gives what was recorded, in the order sent.
    std::vector<RawRequest> stop();

private:
    void read_all();

    std::string display_;
    uint8_t opcode_;
    XcbPtr control_, data_;
    uint32_t context_ = 0;
    std::thread reader_;
    std::mutex m_;
    std::condition_variable cv_;
    bool started_ = false, ended_ = false;
    std::vector<RawRequest> requests_;
};

// The fields of a PutImage request that say where its pixels go.
struct PutImage {
    uint32_t drawable = 0;
    uint16_t width = 0, height = 0;
    int16_t x = 0, y = 0;
};
std::optional<PutImage> as_put_image(const RawRequest& r);

// A ChangeProperty request: where it writes, how, and its values when they
// are 32-bit ones.
struct ChangeProperty {
    uint8_t mode = 0;  // XCB_PROP_MODE_REPLACE, _PREPEND or _APPEND
    uint32_t window = 0, property = 0, type = 0;
    uint8_t format = 0;
    std::vector<uint32_t> values;  // format 32 only
};
std::optional<ChangeProperty> as_change_property(const RawRequest& r);

}  // namespace halvane::e2e
