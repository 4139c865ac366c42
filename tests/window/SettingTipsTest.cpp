// Every setting of the form says in its tooltip what it does to the
// measurement; labels carry their setting's; the Drive list keeps its own.
#include "document/BenchDoc.h"
#include "window/BenchView.h"
#include "window/FormTemplate.h"
#include "window/ToolTipText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A tooltip shown in lines of a readable width that, read as one text, has
// the phrase in one or two sentences.
void ExpectExplains(const QString& toolTip, const char* pszSays)
{
    QTextDocument shown;
    shown.setHtml(toolTip);
    const QStringList lines = shown.toPlainText().split(u'\n');
    EXPECT_GT(lines.size(), 0);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), static_cast<qsizetype>(TOOLTIP_LINE_CHARS)) << line.toStdString();
    const std::string tip = lines.join(u' ').toStdString();
    EXPECT_NE(tip.find(pszSays), std::string::npos) << tip;
    size_t nSentences = 0;
    for (size_t i = 0; i < tip.size(); ++i)
        if (tip[i] == '.' && (i + 1 == tip.size() || tip[i + 1] == ' '))
            ++nSentences;
    EXPECT_GE(nSentences, 1u) << tip;
    EXPECT_LE(nSentences, 2u) << tip;
}

}

TEST(SettingTips, EverySettingExplainsItself)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    CBenchView view;
    view.SetMountSource([] { return std::vector<MountEntry>{}; });
    view.SetDocument(&doc);
    view.OnInitialUpdate();

    const struct
    {
        int nId;
        const char* pszSays;   // a phrase that must be in it
    } cases[] = {
        {IDC_DRIVE_LABEL, "benchtst.$$$"},
        {IDC_BROWSE, "folder"},
        {IDC_IOSIZE1, "smallest transfer size"},
        {IDC_IOSIZE_LABEL, "smallest transfer size"},
        {IDC_IOSIZE2, "largest transfer size"},
        {IDC_FILESIZE, "written in full"},
        {IDC_FILESIZE_LABEL, "written in full"},
        {IDC_ACCESS, "shuffled order"},
        {IDC_ACCESS_LABEL, "shuffled order"},
        {IDC_PHASE, "write phase and read phase"},
        {IDC_PHASE_LABEL, "write phase and read phase"},
        {IDC_PATTERN, "pseudo-random"},
        {IDC_CONTINUOUS, "minutes"},
        {IDC_RUNTIME, "minutes"},
        {IDC_MINUTES_LABEL, "minutes"},
        {IDC_DIRECTIO, "O_DIRECT"},
        {IDC_WRITECACHE, "O_DSYNC"},
        {IDC_VERIFY, "data error"},
        {IDC_QUEUEDEPTH, "N - 1"},
        {IDC_QUEUEDEPTH_LABEL, "N - 1"},
        {IDC_WORKERS, "its own queue at the chosen depth"},
        {IDC_WORKERS_LABEL, "from the first one's start to the last one's end"},
        {IDC_DESCRIPTION, "do not change the measurement"},
        {IDC_UNITS, "MiB/s"},
        {IDC_START, "Escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nId);
        ExpectExplains(view.GetDlgItem(c.nId)->toolTip(), c.pszSays);
    }
    // The Drive list's tooltip is what the shown results were measured on:
    // without a context it has none.
    EXPECT_TRUE(view.GetDlgItem(IDC_DRIVE)->toolTip().isEmpty());
}
