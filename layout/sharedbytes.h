#pragma once
// Read-only bytes that share the buffer they live in: a picture or a record's property bytes
// seen in place inside the stream they were read from. Copies share that buffer, and the last
// view to go frees it, so a view may outlive the layout that made it. Fresh memory is what a
// large layout pays for (every page written for the first time faults), so parsing and rebuilding
// hand out views instead of copies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace tamb {

using Bytes = std::vector<std::uint8_t>;

class SharedBytes {
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;
    using const_reference = const std::uint8_t&;
    using reference = const_reference;

    SharedBytes() = default;
    // Bytes of their own (the buffer is moved in, not copied, when given an rvalue).
    SharedBytes(Bytes bytes) // NOLINT: implicit, so that assigning a byte vector keeps working
    {
        if (!bytes.empty()) {
            auto owner = std::make_shared<const Bytes>(std::move(bytes));
            size_ = owner->size();
            data_ = std::shared_ptr<const std::uint8_t>(owner, owner->data());
        }
    }
    SharedBytes(std::initializer_list<std::uint8_t> bytes) : SharedBytes(Bytes(bytes)) {}
    // The n bytes at data inside the buffer that owner keeps alive.
    SharedBytes(const std::shared_ptr<const void>& owner, const std::uint8_t* data, std::size_t n)
        : data_(n ? std::shared_ptr<const std::uint8_t>(owner, data) : nullptr), size_(n)
    {
    }
    // The whole of a shared buffer.
    explicit SharedBytes(const std::shared_ptr<const Bytes>& buffer)
        : SharedBytes(buffer, buffer ? buffer->data() : nullptr, buffer ? buffer->size() : 0)
    {
    }

    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data_.get(); }
    const_iterator end() const { return data_.get() + size_; }
    const std::uint8_t& operator[](std::size_t i) const { return data_.get()[i]; }
    const std::uint8_t& front() const { return data_.get()[0]; }
    const std::uint8_t& back() const { return data_.get()[size_ - 1]; }

    // n bytes from offset, cut to what this view holds; shares the buffer.
    SharedBytes view(std::size_t offset, std::size_t n) const
    {
        if (offset >= size_)
            return {};
        SharedBytes out;
        out.size_ = std::min(n, size_ - offset);
        if (out.size_)
            out.data_ = std::shared_ptr<const std::uint8_t>(data_, data_.get() + offset);
        return out;
    }
    // The buffer's keeper, to make further views into the same buffer.
    std::shared_ptr<const void> owner() const { return data_; }

    void clear() { *this = SharedBytes(); }
    template <std::input_iterator It> void assign(It first, It last)
    {
        *this = SharedBytes(Bytes(first, last));
    }
    void assign(std::size_t n, std::uint8_t value) { *this = SharedBytes(Bytes(n, value)); }
    // Bytes of its own, cut or padded with zeros.
    void resize(std::size_t n)
    {
        Bytes own(begin(), begin() + std::min(n, size_));
        own.resize(n);
        *this = SharedBytes(std::move(own));
    }
    Bytes toBytes() const { return Bytes(begin(), end()); }
    // A copy, for the callers that need a byte vector of their own.
    operator Bytes() const { return toBytes(); }                               // NOLINT: implicit on purpose
    operator std::span<const std::uint8_t>() const { return {data(), size_}; } // NOLINT

    friend bool operator==(const SharedBytes& a, const SharedBytes& b)
    {
        return equal(a.data(), a.size_, b.data(), b.size_);
    }
    friend bool operator==(const SharedBytes& a, const Bytes& b)
    {
        return equal(a.data(), a.size_, b.data(), b.size());
    }

private:
    static bool equal(const std::uint8_t* a, std::size_t an, const std::uint8_t* b, std::size_t bn)
    {
        return an == bn && (an == 0 || std::memcmp(a, b, an) == 0);
    }

    std::shared_ptr<const std::uint8_t> data_;
    std::size_t size_ = 0;
};

} // namespace tamb
