// A fixed run of bytes that starts as zeros and costs no memory until it is
// written: the machine's RAM and its marks of written bytes, a megabyte
// each, of which a run touches a few pages. (A vector writes every zero at
// once; calloc takes fresh pages from the kernel, already zero.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace horvil::sim {

class ZeroedBytes {
public:
    explicit ZeroedBytes(std::size_t size)
        : bytes_(static_cast<std::uint8_t*>(std::calloc(size, 1))), size_(size) {
        if (size != 0 && bytes_ == nullptr) {
            throw std::bad_alloc();
        }
    }

    std::uint8_t& operator[](std::size_t index) { return bytes_.get()[index]; }
    std::uint8_t operator[](std::size_t index) const { return bytes_.get()[index]; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t size_;
};

}  // namespace horvil::sim
