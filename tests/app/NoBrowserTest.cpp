// Without a browser, Help Topics and the banner say so in the program's own
// message boxes and nothing else: no warning of Qt's and no launcher's
// complaint on standard error.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "app/HelpPage.h"
#include "platform/qt/CommandIds.h"
#include "tests/support/StderrCapture.h"
#include "window/FormTemplate.h"
#include "window/Hyperlink.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST_F(FrameTest, WithoutABrowserHelpAndTheBannerShowOnlyOurMessages)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString noisy = bin.filePath(QStringLiteral("noisy"));
    ASSERT_TRUE(QDir().mkpath(noisy));
    // As xdg-open on a machine with no browser: a complaint and status 3.
    QFile script(noisy + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"no xdg-open", bin.filePath(QStringLiteral("empty"))},
        {"xdg-open finds no browser", noisy},
    };
    auto* pBanner = qobject_cast<CHyperlink*>(m_pView->GetDlgItem(IDC_BANNER));
    ASSERT_NE(pBanner, nullptr);
    QAction* pHelp = m_pFrame->CommandAction(ID_HELP_FINDER);
    ASSERT_NE(pHelp, nullptr);
    const QByteArray oldPath = qgetenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("PATH", c.path.toLocal8Bit());
        CMessageBoxRecorder boxes;
        CStderrCapture err;
        pHelp->trigger();
        QTest::mouseClick(pBanner, Qt::LeftButton, Qt::NoModifier, pBanner->rect().center());
        EXPECT_EQ(err.Text(), "");
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Unable to open the help page:\n\n" + HelpPagePath());
        EXPECT_EQ(
            boxes.Boxes()[1].text,
            "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    }
    qputenv("PATH", oldPath);
}

}
