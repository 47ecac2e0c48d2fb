// Bounds-checked reading of little-endian fields from a byte buffer. Every read past the end
// throws PluginError with the caller's description of what was being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "plugin_error.h"

namespace qv::host::detail {

class ByteReader {
  public:
    ByteReader(std::span<const std::uint8_t> bytes, std::string what)
        : bytes_(bytes), what_(std::move(what)) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

    void seek(std::size_t pos) {
        if (pos > bytes_.size()) fail("offset past the end");
        pos_ = pos;
    }
    void skip(std::size_t n) {
        if (n > remaining()) fail("truncated");
        pos_ += n;
    }
    // Moves to the next multiple of `n` counted from the buffer's start; the end of the
    // buffer counts as aligned, since a last record needs no padding after it.
    void align(std::size_t n) {
        std::size_t next = (pos_ + n - 1) / n * n;
        pos_ = next < bytes_.size() ? next : bytes_.size();
    }

    std::uint8_t u8() { return bytes(1)[0]; }
    std::uint16_t u16() {
        auto b = bytes(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t u32() {
        auto b = bytes(4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (n > remaining()) fail("truncated");
        auto out = bytes_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

    [[noreturn]] void fail(const std::string& problem) const {
        throw PluginError(what_ + ": " + problem + " at byte " + std::to_string(pos_));
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::string what_;
    std::size_t pos_ = 0;
};

}  // namespace qv::host::detail
