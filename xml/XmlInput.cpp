/*
 * Supplies decoded characters to the loader through XmlGetChar. An XmlInput is prepared over a
 * memory span or a file, and XmlGetChar then picks the UTF-8 or UTF-16 decoder by pDoc->nState.
 * Both decoders draw bytes through RawByte, which serves a pushed-back byte, the memory span, or
 * file chunks read with fread. File input adds the text-mode translation. A byte order mark found
 * while reading UTF-8 switches nState and the read is retried. The first end or error sets bEnded
 * for good. The XmlBuffer functions collect code points as NUL-terminated UTF-8 in a heap block
 * that grows up to XML_MAX_TOKEN_SIZE.
 */
#include "util/Messages.h"
#include "xml/XmlParse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Character input of the loader: bytes from memory or a file, decoded from UTF-8 or UTF-16.
// Every decoding error ends the input, so the parse goes on as for a text that ended there.

namespace {

// This value is checked before the general negative test in XmlGetChar, so it must differ from
// XML_INPUT_END.
constexpr int SWITCHED_ENCODING = -2;

bool IsControl(int nCode)
{
    // Tab, LF and CR are the only codes below 0x20 let through.
    return nCode < 0x20 && nCode != '\t' && nCode != '\n' && nCode != '\r';
}

int RawByte(XmlInput* pInput)
{
    // The single pushed-back byte is the lookahead TextByte took after a CR.
    if (pInput->nPushedByte >= 0) {
        int nByte = pInput->nPushedByte;
        pInput->nPushedByte = -1;
        return nByte;
    }
    if (!pInput->pFile) {
        if (pInput->pNext >= pInput->pEnd)
            return XML_INPUT_END;
        // Bytes are read as unsigned, 0 to 255, so they never look like the negative end value.
        return *pInput->pNext++;
    }
    if (pInput->nChunkPos >= pInput->nChunk) {
        // Both end of file and a read error make fread return 0 here, and either one ends the
        // input.
        pInput->nChunk = std::fread(pInput->abChunk, 1, sizeof pInput->abChunk, pInput->pFile);
        pInput->nChunkPos = 0;
        if (pInput->nChunk == 0)
            return XML_INPUT_END;
    }
    return pInput->abChunk[pInput->nChunkPos++];
}

// A byte as a text-mode stream delivers it: CR LF as LF, and 0x1A as the end of the file.
int TextByte(XmlInput* pInput)
{
    int nByte = RawByte(pInput);
    if (!pInput->bTextMode)
        return nByte;
    if (nByte == 0x1A)
        return XML_INPUT_END;
    if (nByte == '\r') {
        int nNext = RawByte(pInput);
        if (nNext == '\n')
            return '\n';
        pInput->nPushedByte = nNext;   // XML_INPUT_END is pushed back as "none"
    }
    return nByte;
}

bool Continuation(XmlInput* pInput, int* pnCode)
{
    int nByte = TextByte(pInput);
    // A continuation must be of the form 10xxxxxx. For C3 A9 the code starts at 0x03 and becomes
    // (0x03 << 6) | 0x29 = 0xE9.
    if (nByte < 0 || (nByte & 0xC0) != 0x80)
        return false;
    *pnCode = (*pnCode << 6) | (nByte & 0x3F);
    return true;
}

int ReportControl(XmlInput* pInput, int nCode)
{
    // This marks that the end came from an error that already has its message.
    pInput->bReported = true;
    ShowMessage(MESSAGE_KIND_ERROR, "Bad control character 0x%02x not allowed by XML standard!", nCode);
    return XML_INPUT_END;
}

int ReportOverlong(XmlInput* pInput, int nCode)
{
    pInput->bReported = true;
    ShowMessage(MESSAGE_KIND_ERROR, "Invalid UTF-8 sequence for character 0x%04x!", nCode);
    return XML_INPUT_END;
}

int DecodeUtf8(XmlDocument* pDoc, XmlInput* pInput)
{
    for (;;) {
        int nByte = TextByte(pInput);
        if (nByte < 0)
            return XML_INPUT_END;
        if (nByte < 0x80) {
            // In memory input NUL ends the text; in file input it goes on and is reported as a
            // control character.
            if (nByte == 0 && pInput->bNulEnds)
                return XML_INPUT_END;
            if (IsControl(nByte))
                return ReportControl(pInput, nByte);
            return nByte;
        }
        // These bytes never occur in UTF-8. A matching pair is a UTF-16 byte order mark, and any
        // other second byte ends the input silently.
        if (nByte == 0xFE || nByte == 0xFF) {
            int nNext = TextByte(pInput);
            if (nByte == 0xFE && nNext == 0xFF) {
                pDoc->nState = XML_ENCODE_UTF16BE;
                return SWITCHED_ENCODING;
            }
            if (nByte == 0xFF && nNext == 0xFE) {
                pDoc->nState = XML_ENCODE_UTF16LE;
                return SWITCHED_ENCODING;
            }
            return XML_INPUT_END;
        }
        int nCode;
        if ((nByte & 0xE0) == 0xC0) {
            nCode = nByte & 0x1F;
            if (!Continuation(pInput, &nCode))
                return XML_INPUT_END;
            // C0 80 decodes to 0, which is below 0x80, so this overlong form is reported.
            if (nCode < 0x80)
                return ReportOverlong(pInput, nCode);
            return nCode;
        }
        if ((nByte & 0xF0) == 0xE0) {
            nCode = nByte & 0x0F;
            if (!Continuation(pInput, &nCode) || !Continuation(pInput, &nCode))
                return XML_INPUT_END;
            if (nCode < 0x800)
                return ReportOverlong(pInput, nCode);
            // EF BB BF decodes to 0xFEFF and is skipped, so the loop reads the next character.
            if (nCode == 0xFEFF)
                continue;   // a byte order mark carries no text, wherever it stands
            return nCode;
        }
        if ((nByte & 0xF8) == 0xF0) {
            nCode = nByte & 0x07;
            if (!Continuation(pInput, &nCode) || !Continuation(pInput, &nCode) || !Continuation(pInput, &nCode))
                return XML_INPUT_END;
            if (nCode < 0x10000)
                return ReportOverlong(pInput, nCode);
            return nCode;
        }
        // A stray continuation byte, or a lead byte of F8 or above, ends the input.
        return XML_INPUT_END;
    }
}

int RawUnit(XmlDocument* pDoc, XmlInput* pInput)
{
    int nFirst = RawByte(pInput);
    if (nFirst < 0)
        return XML_INPUT_END;
    int nSecond = RawByte(pInput);
    if (nSecond < 0)
        return XML_INPUT_END;
    // For the bytes 00 3C, big-endian gives 0x003C and little-endian gives 0x3C00.
    return pDoc->nState == XML_ENCODE_UTF16BE ? (nFirst << 8 | nSecond) : (nSecond << 8 | nFirst);
}

// The text-mode rules apply to whole UTF-16 units: applied to the bytes they would break
// characters such as U+0A0D or U+011A.
int TextUnit(XmlDocument* pDoc, XmlInput* pInput)
{
    int nUnit;
    // The pushed-back unit is the lookahead TextUnit took after a CR.
    if (pInput->nPushedUnit >= 0) {
        nUnit = pInput->nPushedUnit;
        pInput->nPushedUnit = -1;
    } else {
        nUnit = RawUnit(pDoc, pInput);
    }
    if (!pInput->bTextMode)
        return nUnit;
    if (nUnit == 0x1A)
        return XML_INPUT_END;
    if (nUnit == '\r') {
        int nNext = RawUnit(pDoc, pInput);
        if (nNext == '\n')
            return '\n';
        // An end value pushed here counts as none, and the next RawUnit call reports the end
        // again.
        pInput->nPushedUnit = nNext;
    }
    return nUnit;
}

int DecodeUtf16(XmlDocument* pDoc, XmlInput* pInput)
{
    int nUnit = TextUnit(pDoc, pInput);
    if (nUnit < 0)
        return XML_INPUT_END;
    if (IsControl(nUnit))
        return ReportControl(pInput, nUnit);
    // For D83D DE00: 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
    if (nUnit >= 0xD800 && nUnit <= 0xDBFF) {
        int nLow = TextUnit(pDoc, pInput);
        // A high surrogate not followed by a low one ends the input.
        if (nLow < 0xDC00 || nLow > 0xDFFF)
            return XML_INPUT_END;
        return 0x10000 + ((nUnit & 0x3FF) << 10 | (nLow & 0x3FF));
    }
    return nUnit;
}

}   // namespace

void XmlInputFromMemory(XmlInput* pInput, const char* pText, std::size_t nLength)
{
    // Every field laid out before abChunk is cleared; the chunk bytes themselves are left as they
    // are.
    std::memset(pInput, 0, offsetof(XmlInput, abChunk));
    pInput->pNext = reinterpret_cast<const unsigned char*>(pText);
    pInput->pEnd = pInput->pNext + nLength;
    // Memory input ends at a NUL and is read as raw bytes, while file input gets text-mode
    // translation and no NUL end.
    pInput->bNulEnds = true;
    pInput->nPushedByte = -1;
    pInput->nPushedUnit = -1;
}

void XmlInputFromFile(XmlInput* pInput, std::FILE* pFile)
{
    std::memset(pInput, 0, offsetof(XmlInput, abChunk));
    pInput->pFile = pFile;
    pInput->bTextMode = true;
    pInput->nPushedByte = -1;
    pInput->nPushedUnit = -1;
}

int XmlGetChar(XmlDocument* pDoc, XmlInput* pInput)
{
    // Once ended, every later call returns the end without reading again.
    while (!pInput->bEnded) {
        int nCode = pDoc->nState == XML_ENCODE_UTF8 ? DecodeUtf8(pDoc, pInput) : DecodeUtf16(pDoc, pInput);
        // After a byte order mark switched nState, the loop decodes again in the new encoding.
        if (nCode == SWITCHED_ENCODING)
            continue;
        if (nCode < 0)
            break;
        return nCode;
    }
    pInput->bEnded = true;
    return XML_INPUT_END;
}

namespace {

// The allocation grows by half again at least (up to the limit): growing it by
// 1024 bytes each time copied a long token over and over, since realloc moves
// the block unless the allocator can map it elsewhere in place.
bool Reserve(XmlBuffer* pBuffer, std::size_t nSize)
{
    if (nSize <= pBuffer->nCapacity)
        return true;
    // With a capacity of 1024 and a need of 1088, this gives max(1088, 1536) = 1536, then at most
    // the limit.
    std::size_t nCapacity = std::min(std::max(nSize, pBuffer->nCapacity + pBuffer->nCapacity / 2), XML_MAX_TOKEN_SIZE);
    char* pNew = static_cast<char*>(std::realloc(pBuffer->pText, nCapacity));
    // If the larger block cannot be had, the exact size needed may still fit.
    if (!pNew && nCapacity > nSize) {
        // Short of memory: what is needed may still fit.
        nCapacity = nSize;
        pNew = static_cast<char*>(std::realloc(pBuffer->pText, nCapacity));
    }
    // When realloc fails the old block stays valid and stays with the buffer.
    if (!pNew)
        return false;
    pBuffer->pText = pNew;
    pBuffer->nCapacity = nCapacity;
    return true;
}

}   // namespace

bool XmlBufferInit(XmlBuffer* pBuffer, const char* pszFailure)
{
    pBuffer->nSize = 64;
    pBuffer->nLength = 0;
    pBuffer->nCapacity = pBuffer->nSize;
    // On failure the sizes are set to zero and the caller's message is shown.
    pBuffer->pText = static_cast<char*>(std::malloc(pBuffer->nSize));
    if (!pBuffer->pText) {
        pBuffer->nSize = 0;
        pBuffer->nCapacity = 0;
        ShowMessage(MESSAGE_KIND_ERROR, "%s", pszFailure);
        return false;
    }
    pBuffer->pText[0] = '\0';
    return true;
}

bool XmlBufferAdd(XmlBuffer* pBuffer, int nCode)
{
    // One byte always stays for the NUL; "free" counts the bytes before it.
    if (pBuffer->nSize - pBuffer->nLength - 1 < 4) {
        // Growth happens once fewer than 4 bytes, the longest sequence written, are left before
        // the NUL slot. For example nSize 64 and nLength 60 leave 3, so nSize becomes 128; sizes
        // double up to 1024 and then grow by 1024 at a time.
        std::size_t nNewSize = pBuffer->nSize < 1024 ? pBuffer->nSize * 2 : pBuffer->nSize + 1024;
        // nSize is the logical size. Reserve may already have a larger allocation from its growth
        // by half and then does nothing, but a size above the limit fails.
        if (nNewSize > XML_MAX_TOKEN_SIZE || !Reserve(pBuffer, nNewSize)) {
            ShowMessage(MESSAGE_KIND_ERROR, "Unable to grow string buffer to %d bytes!", static_cast<int>(nNewSize));
            return false;
        }
        pBuffer->nSize = nNewSize;
    }
    char* p = pBuffer->pText + pBuffer->nLength;
    // The branches follow the UTF-8 ranges; for example 0xE9 is below 0x800 and becomes C3 A9.
    if (nCode < 0x80) {
        *p++ = static_cast<char>(nCode);
    } else if (nCode < 0x800) {
        *p++ = static_cast<char>(0xC0 | nCode >> 6);
        *p++ = static_cast<char>(0x80 | (nCode & 0x3F));
    } else if (nCode < 0x10000) {
        *p++ = static_cast<char>(0xE0 | nCode >> 12);
        *p++ = static_cast<char>(0x80 | (nCode >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (nCode & 0x3F));
    } else {
        // Callers keep code points at or below 0x1FFFFF, what four bytes can carry.
        *p++ = static_cast<char>(0xF0 | (nCode >> 18 & 0x07));
        *p++ = static_cast<char>(0x80 | (nCode >> 12 & 0x3F));
        *p++ = static_cast<char>(0x80 | (nCode >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (nCode & 0x3F));
    }
    *p = '\0';
    // The length counts the bytes before the NUL.
    pBuffer->nLength = static_cast<std::size_t>(p - pBuffer->pText);
    return true;
}

void XmlBufferClear(XmlBuffer* pBuffer)
{
    // The allocation is kept for reuse, and only the text is emptied.
    pBuffer->nLength = 0;
    if (pBuffer->pText)
        pBuffer->pText[0] = '\0';
}

void XmlBufferFree(XmlBuffer* pBuffer)
{
    // The buffer is left with no allocation and all sizes zero.
    std::free(pBuffer->pText);
    pBuffer->pText = nullptr;
    pBuffer->nSize = 0;
    pBuffer->nLength = 0;
    pBuffer->nCapacity = 0;
}
