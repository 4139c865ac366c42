#include "platform/base/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at p (of n bytes), or 0 when the
// byte there starts none: overlong forms, surrogates and code points past
// U+10FFFF are not valid. The code point is stored in nCode.
size_t SequenceAt(const unsigned char* p, size_t n, uint32_t& nCode)
{
    const unsigned char b = p[0];
    size_t nLength;
    uint32_t nMin;
    if (b < 0x80) {
        nCode = b;
        return 1;
    }
    // The lead byte gives the length and the smallest code point that length may encode; e.g. C0
    // 80 decodes to 0, under 0x80, so it is rejected as overlong.
    if ((b & 0xE0) == 0xC0)
        nLength = 2, nCode = b & 0x1F, nMin = 0x80;
    else if ((b & 0xF0) == 0xE0)
        nLength = 3, nCode = b & 0x0F, nMin = 0x800;
    else if ((b & 0xF8) == 0xF0)
        nLength = 4, nCode = b & 0x07, nMin = 0x10000;
    else
        return 0;
    if (nLength > n)
        return 0;
    for (size_t k = 1; k < nLength; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        nCode = nCode << 6 | (p[k] & 0x3F);
    }
    if (nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF))
        return 0;
    return nLength;
}

void AppendEscape(std::string& out, const char* pszFormat, unsigned nValue)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, pszFormat, nValue);
    out += sz;
}

std::string Escaped(std::string_view text, bool bKeepLayout)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        uint32_t nCode = 0;
        const size_t nLength = SequenceAt(p + i, n - i, nCode);
        if (nLength == 0) {
            AppendEscape(out, "\\x%02x", p[i]);
            ++i;
            continue;
        }
        // A lone CR, which returns the cursor over the line, counts as layout only when an LF
        // follows.
        const bool bLayout = nCode == '\n' || nCode == '\t' || (nCode == '\r' && i + 1 < n && p[i + 1] == '\n');
        if ((nCode < 0x20 || nCode == 0x7F) && !(bKeepLayout && bLayout))
            AppendEscape(out, "\\x%02x", nCode);
        else if (nCode >= 0x80 && nCode <= 0x9F)
            AppendEscape(out, "\\u%04x", nCode);
        else
            out.append(text.substr(i, nLength));
        i += nLength;
    }
    return out;
}

}

std::string TerminalField(std::string_view text)
{
    return Escaped(text, false);
}

std::string TerminalLines(std::string_view text)
{
    return Escaped(text, true);
}
