#include "window/ToolTipText.h"

namespace {

size_t CharCount(std::string_view text)
{
    size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The pieces a line may break between, each with what joins it to the one
// before (dropped where the line breaks).
struct Piece
{
    std::string_view text;
    std::string_view joint;
};

// A part too long for a line that holds a list without spaces (mount
// options: "rw,relatime,discard,...") breaks after its commas, nowhere else.
void AddPiece(std::vector<Piece>& pieces, std::string_view text, std::string_view joint, size_t nWidth)
{
    if (CharCount(text) <= nWidth) {
        pieces.push_back({text, joint});
        return;
    }
    while (true) {
        const size_t at = text.find(',');
        if (at == std::string_view::npos || at + 1 == text.size()) {
            pieces.push_back({text, joint});
            return;
        }
        pieces.push_back({text.substr(0, at + 1), joint});
        joint = "";
        text.remove_prefix(at + 1);
    }
}

std::vector<Piece> SplitPieces(std::string_view line, ToolTipBreaks breaks, size_t nWidth)
{
    const std::string_view separator = breaks == ToolTipBreaks::Words ? " " : ", ";
    std::vector<Piece> pieces;
    std::string_view joint;
    while (true) {
        const size_t at = line.find(separator);
        // A phrase keeps its comma at the end of the line it ends.
        if (breaks == ToolTipBreaks::Words)
            pieces.push_back({line.substr(0, at), joint});
        else
            AddPiece(pieces, at == std::string_view::npos ? line : line.substr(0, at + 1), joint, nWidth);
        if (at == std::string_view::npos)
            break;
        joint = " ";
        line.remove_prefix(at + separator.size());
    }
    return pieces;
}

void WrapLine(std::string_view line, ToolTipBreaks breaks, size_t nWidth, std::vector<std::string>& out)
{
    // A phrase carried over is indented, so the line still reads as one entry.
    const std::string_view indent = breaks == ToolTipBreaks::Phrases ? "  " : "";
    std::string current;
    bool bLineEmpty = true;
    for (const Piece& piece : SplitPieces(line, breaks, nWidth)) {
        if (!bLineEmpty && CharCount(current) + CharCount(piece.joint) + CharCount(piece.text) > nWidth) {
            out.push_back(current);
            current = indent;
            bLineEmpty = true;
        }
        if (!bLineEmpty)
            current += piece.joint;
        current += piece.text;
        bLineEmpty = false;
    }
    out.push_back(current);
}

}

std::vector<std::string> WrapToolTipLines(std::string_view text, ToolTipBreaks breaks, size_t nWidth)
{
    std::vector<std::string> lines;
    while (true) {
        const size_t at = text.find('\n');
        WrapLine(text.substr(0, at), breaks, nWidth, lines);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return lines;
}

QString ToolTipText(std::string_view text, ToolTipBreaks breaks)
{
    if (text.empty())
        return {};
    QString html = QStringLiteral("<p style='white-space:pre'>");
    bool bFirst = true;
    for (const std::string& line : WrapToolTipLines(text, breaks)) {
        if (!bFirst)
            html += QStringLiteral("<br>");
        html += QString::fromStdString(line).toHtmlEscaped();
        bFirst = false;
    }
    return html + QStringLiteral("</p>");
}
