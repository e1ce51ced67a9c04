// One request for the HTTP client: address, save path, headers, body and, after the transfer,
// the status, response headers and result. Made by the caller on the user-interface thread, then
// used by the client's worker thread and handed back for delivery on the user-interface thread.
#include "net/HttpTask.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "platform/Text.h"
#include "platform/Trace.h"

namespace {
char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}
// Buffers of 2 MiB (2097152 bytes) or more are anonymous mapped pages; smaller ones come from
// new[].
constexpr size_t kMappedFrom = 2u << 20;
}  // namespace

// A nonzero mapped_bytes marks a buffer from mmap and gives the length to unmap; zero means new[].
void HttpBufferFree::operator()(uint8_t* p) const {
    if (!p) return;
    if (mapped_bytes) {
        munmap(p, mapped_bytes);
    } else {
        delete[] p;
    }
}

// Returns an empty buffer when mapping or the non-throwing new fails. The huge-page advice is only
// a hint, and its result is ignored.
HttpBuffer AllocateHttpBuffer(size_t bytes) {
    if (bytes >= kMappedFrom) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return HttpBuffer();
        madvise(p, bytes, MADV_HUGEPAGE);
        return HttpBuffer(static_cast<uint8_t*>(p), HttpBufferFree{bytes});
    }
    return HttpBuffer(new (std::nothrow) uint8_t[bytes]);
}

// FNV-1a over the ASCII-lowercased name, so names differing only in ASCII case hash alike,
// matching HttpHeaderNameEqual.
size_t HttpHeaderNameHash::operator()(const std::u16string& name) const {
    size_t h = 1469598103934665603ull;
    for (char16_t c : name) h = (h ^ LowerAscii(c)) * 1099511628211ull;
    return h;
}

bool HttpHeaderNameEqual::operator()(const std::u16string& a, const std::u16string& b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

HttpTask::HttpTask(std::u16string_view url, std::u16string_view save_path)
    : m_strUrl(url), m_strSavePath(save_path) {}

// Merges rather than replaces: earlier headers stay, and a matched name keeps its stored spelling
// but takes the new value.
void HttpTask::SetHeaders(const HttpHeaderMap& headers) {
    for (const auto& [name, value] : headers) m_headers.insert_or_assign(name, value);
}

// A null body with a nonzero length is traced and leaves the task untouched. Length zero clears
// the body, so the client sends a GET. A caller's own Content-Type must be set after this call.
void HttpTask::SetBody(const void* pBody, uint32_t dwLen) {
    if (!pBody && dwLen != 0) {
        Trace("HttpTask", std::string_view("assertion failed: pBody && !IsBadReadPtr( pBody, dwLen )"));
        return;
    }
    m_pBody.reset();
    m_dwBodyLen = 0;
    m_headers.erase(u"Content-Type");
    if (dwLen == 0) return;
    m_headers[u"Content-Type"] = u"application/octet-stream";
    m_pBody = std::make_unique<uint8_t[]>(dwLen);
    std::memcpy(m_pBody.get(), pBody, dwLen);
    m_dwBodyLen = dwLen;
}

std::string HttpTask::GetResultString() const {
    if (!m_pResult || m_dwResultLen == 0) return {};
    return std::string(reinterpret_cast<const char*>(m_pResult.get()), m_dwResultLen);
}
