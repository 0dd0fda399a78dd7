/*
 * Records the requests that all clients send the server, using the RECORD extension on two
 * connections of its own. start creates a context for one core opcode on the control connection,
 * then runs read_all on a thread that blocks on the data connection; start waits until the first
 * reply says recording began. read_all splits each client-data reply into whole requests under the
 * mutex. stop disables the context so the stream ends, waits for the reader, joins it and frees
 * the context. The free functions pull fields out of recorded PutImage and ChangeProperty
 * requests, reading little-endian bytes.
 */
#include "support/record.h"

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <xcb/record.h>

namespace halvane::e2e {

namespace {

// The kinds of reply a recording sends (the extension's protocol numbers).
constexpr uint8_t FROM_CLIENT = 1, START_OF_DATA = 4, END_OF_DATA = 5;

uint16_t u16_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32_at(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

RequestRecorder::RequestRecorder(std::string display, uint8_t opcode) : display_(std::move(display)), opcode_(opcode) {}

// A recorder whose reader thread is still running gets stopped here, since destroying a joinable
// std::thread terminates the program.
RequestRecorder::~RequestRecorder() {
    if (reader_.joinable()) stop();
}

Result<void> RequestRecorder::start() {
    control_ = xcb_connect_to(display_);
    // The data connection is blocked by the enable request for as long as recording lasts, so
    // disabling and freeing the context need a second connection.
    data_ = xcb_connect_to(display_);
    if (!control_ || !data_) return fail("cannot connect to {}", display_);
    auto* ext = xcb_get_extension_data(control_.get(), &xcb_record_id);
    if (!ext || !ext->present) return fail("the server has no RECORD extension");
    context_ = xcb_generate_id(control_.get());
    xcb_record_range_t range;
    std::memset(&range, 0, sizeof range);
    range.core_requests.first = opcode_;
    range.core_requests.last = opcode_;
    xcb_record_client_spec_t all = XCB_RECORD_CS_ALL_CLIENTS;
    auto* err = xcb_request_check(control_.get(),
                                  xcb_record_create_context_checked(control_.get(), context_, 0, 1, 1, &all, &range));
    if (err) {
        free(err);
        return fail("the server refused a recording context");
    }
    reader_ = std::thread([this] { read_all(); });
    std::unique_lock lock(m_);
    // The wait ends on a timeout, on the start, or when the reader ended without starting; only
    // the start counts as success.
    if (!cv_.wait_for(lock, wait_timeout, [&] { return started_ || ended_; }) || !started_)
        return fail("the recording did not start");
    return {};
}

void RequestRecorder::read_all() {
    // One request, many replies: the first says recording began, the last
    // that it ended; those between carry what clients sent.
    auto cookie = xcb_record_enable_context(data_.get(), context_);
    for (;;) {
        auto* r = xcb_record_enable_context_reply(data_.get(), cookie, nullptr);
        if (!r) break;
        std::lock_guard lock(m_);
        if (r->category == START_OF_DATA) started_ = true;
        if (r->category == FROM_CLIENT) {
            const uint8_t* p = xcb_record_enable_context_data(r);
            size_t left = size_t(xcb_record_enable_context_data_length(r));
            // Each request gives its length in 4-byte units at byte 2; a length of 3 means 12
            // bytes.
            while (left >= 4) {
                size_t len = size_t(u16_at(p + 2)) * 4;
                if (len == 0 && left >= 8) len = size_t(u32_at(p + 4)) * 4;  // a big request
                // A length that is too short or runs past the data ends the split, so a partial
                // request is never copied.
                if (len < 4 || len > left) break;
                requests_.emplace_back(p, p + len);
                p += len;
                left -= len;
            }
        }
        const bool end = r->category == END_OF_DATA;
        free(r);
        // Notified after every reply, so start sees started_ as soon as it is set.
        cv_.notify_all();
        if (end) break;
    }
    std::lock_guard lock(m_);
    ended_ = true;
    cv_.notify_all();
}

std::vector<RawRequest> RequestRecorder::stop() {
    if (control_ && context_) {
        // Disabling makes the server send the END_OF_DATA reply, which ends the reader's loop.
        xcb_record_disable_context(control_.get(), context_);
        xcb_flush(control_.get());
    }
    if (reader_.joinable()) {
        bool ended = false;
        {
            std::unique_lock lock(m_);
            // Gives the reader up to wait_timeout to see the end of data.
            ended = cv_.wait_for(lock, wait_timeout, [&] { return ended_; });
        }
        // A reader the server never answered is cut off with its connection.
        if (!ended && data_) shutdown(xcb_get_file_descriptor(data_.get()), SHUT_RDWR);
        reader_.join();
    }
    if (control_ && context_) {
        xcb_record_free_context(control_.get(), context_);
        xcb_flush(control_.get());
        context_ = 0;
    }
    std::lock_guard lock(m_);
    // The vector is moved out, so a second stop returns what was recorded after the first one.
    return std::move(requests_);
}

std::optional<PutImage> as_put_image(const RawRequest& r) {
    constexpr uint8_t PUT_IMAGE = 72;
    if (r.size() < 24 || r[0] != PUT_IMAGE) return std::nullopt;
    // A big request carries four more bytes of length before the fields.
    const size_t o = u16_at(&r[2]) == 0 ? 4 : 0;
    if (r.size() < 24 + o) return std::nullopt;
    PutImage out;
    out.drawable = u32_at(&r[4 + o]);
    out.width = u16_at(&r[12 + o]);
    out.height = u16_at(&r[14 + o]);
    out.x = int16_t(u16_at(&r[16 + o]));
    out.y = int16_t(u16_at(&r[18 + o]));
    return out;
}

std::optional<ChangeProperty> as_change_property(const RawRequest& r) {
    if (r.size() < 24 || r[0] != XCB_CHANGE_PROPERTY) return std::nullopt;
    const size_t o = u16_at(&r[2]) == 0 ? 4 : 0;
    if (r.size() < 24 + o) return std::nullopt;
    ChangeProperty out;
    out.mode = r[1];
    out.window = u32_at(&r[4 + o]);
    out.property = u32_at(&r[8 + o]);
    out.type = u32_at(&r[12 + o]);
    out.format = r[16 + o];
    if (out.format == 32) {
        // The count is capped by the bytes actually present: 5 values declared with 12 bytes after
        // the header yields 3.
        const size_t n = std::min<size_t>(u32_at(&r[20 + o]), (r.size() - 24 - o) / 4);
        for (size_t i = 0; i < n; ++i) out.values.push_back(u32_at(&r[24 + o + 4 * i]));
    }
    return out;
}

}  // namespace halvane::e2e
