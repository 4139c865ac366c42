#pragma once

#include <QLabel>

#include <functional>
#include <string>

// The text the warning shows for a failed open, by its result code.
std::string HyperlinkErrorText(int nCode);

// Opens a link: the verb ("open", or null for the default action) and the
// address; returns a result above 32 on success, else an error code.
using LinkOpener = std::function<int(const char* pszVerb, const std::string& strUrl)>;

// The default opener. "open" runs xdg-open and waits a moment for its exit
// status: 0 (or still running) is success, 2 is code 2 (file not found), 3
// and 4 are code 31 (no application associated), others code 1; xdg-open
// that cannot be started is code 2. Its output goes to the null device. The
// default action is the same where there is an xdg-open; where there is none
// it asks Qt's URL handler (other browsers, the desktop portal), which only
// knows whether it could start one (else code 31), and keeps Qt's own
// complaints off standard error: the caller says what went wrong.
int OpenLinkWithDesktop(const char* pszVerb, const std::string& strUrl);

// Tries the verb "open", then the default action, as the banner does; the
// last result code.
int OpenLinkTwice(const LinkOpener& opener, const std::string& strUrl);

// The banner at the foot of the form: a picture that opens the help page
// when clicked. The pointer over it is a hand; its look never changes.
class CHyperlink final : public QLabel
{
    Q_OBJECT

public:
    explicit CHyperlink(QWidget* pParent = nullptr);
    ~CHyperlink() override;
    CHyperlink(const CHyperlink&) = delete;
    CHyperlink& operator=(const CHyperlink&) = delete;

    // Where a click leads, asked at each click (a page may be written out
    // only then); "" until one is set.
    using UrlSource = std::function<std::string()>;
    void SetUrlSource(UrlSource source);
    std::string Url() const;
    void SetOpener(LinkOpener opener);
    // What a click does: open, then once more with the default action, then
    // warn; with no address, warn that the file was not found.
    void OnClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    UrlSource m_urlSource;
    LinkOpener m_opener;
};
