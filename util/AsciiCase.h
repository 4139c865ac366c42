#pragma once

// Case folding of the ASCII letters only. Option keywords, XML words and file
// name endings are fixed ASCII texts, so no locale may change what matches
// them. Where one side is a lowercase literal, it may be given as is.

#include <cstddef>
#include <string_view>

constexpr char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsNoCase(std::string_view strLeft, std::string_view strRight)
{
    if (strLeft.size() != strRight.size())
        return false;
    for (size_t i = 0; i < strLeft.size(); ++i)
        if (ToLowerAscii(strLeft[i]) != ToLowerAscii(strRight[i]))
            return false;
    return true;
}

constexpr bool StartsWithNoCase(std::string_view strText, std::string_view strPrefix)
{
    return strText.size() >= strPrefix.size() && EqualsNoCase(strText.substr(0, strPrefix.size()), strPrefix);
}

constexpr bool EndsWithNoCase(std::string_view strText, std::string_view strSuffix)
{
    return strText.size() >= strSuffix.size() &&
           EqualsNoCase(strText.substr(strText.size() - strSuffix.size()), strSuffix);
}
