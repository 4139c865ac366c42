/*
 * Tests the Qt message boxes behind AfxMessageBox. CreateMessageBox turns MB_ icon, button and
 * default-button flags into a QMessageBox icon, standard buttons and default button, under a fixed
 * caption and with plain text. When no box can be shown, as these tests expect, AfxMessageBox
 * writes the text to standard error and returns the default button's answer. This happens with the
 * Qt handler installed and with the fallback restored by SetMessageBoxHandler({}). In both cases
 * controls are escaped as TerminalLines does, keeping line breaks and tabs. A shown box is at
 * least MessageBoxMinimumWidth wide, which is more than the caption's width.
 */
#include "platform/base/MessageBox.h"

#include "platform/qt/QtMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtMessageBox, BoxCarriesCaptionIconAndButtonsOfItsStyle)
{
    const struct
    {
        unsigned type;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        // defaultButton is the button that Enter selects.
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {MB_ICONEXCLAMATION, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok},
        {MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
        {MB_OK, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {MB_OKCANCEL, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        // Enter takes No where Yes would lose something.
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No},
        {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case uses the same text, so only the style flags differ.
        auto box = CreateMessageBox("Cannot open file benchtst.$$$.", c.type);
        EXPECT_EQ(box->windowTitle(), QString("Vessary Tarnwick"));
        EXPECT_EQ(box->text(), QString("Cannot open file benchtst.$$$."));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        ASSERT_NE(box->defaultButton(), nullptr);
        // Without MB_DEFBUTTON2 the first button is the default. With it, the default is No among
        // Yes, No and Cancel, and Cancel among OK and Cancel.
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
    }
}

TEST(QtMessageBox, TextIsShownAsPlainText)
{
    auto box = CreateMessageBox("<b>Path /tmp/x not found.</b>", MB_ICONEXCLAMATION);
    // Plain text shows markup such as "<b>" literally.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(QtMessageBox, WithoutADisplayTheTextGoesToStandardErrorWithTheDefaultAnswer)
{
    InstallQtMessageBoxes();
    const struct
    {
        unsigned type;
        int answer;
    } cases[] = {
        {MB_ICONERROR, IDOK},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDYES},
        {MB_OKCANCEL, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        testing::internal::CaptureStderr();
        // The answer is the default button's: IDYES for Yes/No/Cancel and IDOK for the other two
        // styles.
        EXPECT_EQ(AfxMessageBox("Drive (Q:) not found.\n Information will be loaded.", c.type), c.answer);
        // One newline is added after the text.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Drive (Q:) not found.\n Information will be loaded.\n");
    }
    SetMessageBoxHandler({});
}

// Standard error may be a terminal: a name in a box's text cannot drive it.
// The text's own line breaks stay; what else would act is shown as escapes.
TEST(QtMessageBox, WithoutADisplayControlsInTheTextAreShownAsEscapes)
{
    for (bool bInstalled : {true, false}) {
        SCOPED_TRACE(bInstalled ? "the program's boxes" : "the plain fallback");
        if (bInstalled)
            InstallQtMessageBoxes();
        testing::internal::CaptureStderr();
        AfxMessageBox("Unable to open r\x1b[2J\x07\xc2\x9b\xc3\xa9.bmk\r\nnext line\ttab", MB_ICONERROR);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Unable to open r\\x1b[2J\\x07\\u009b\xc3\xa9.bmk\r\nnext line\ttab\n");
        // Restores the fallback, so the false pass and later tests use the plain handler.
        SetMessageBoxHandler({});
    }
}

// The shortest texts still give a box as wide as its caption needs, so the
// window manager never shortens "Vessary Tarnwick"; a long text is not
// held to it.
TEST(QtMessageBox, ABoxIsNeverNarrowerThanItsCaption)
{
    for (const char* pszText : {"", "OK.", "Save changes?",
                                "Unable to export results to /a/long/folder/name/that/goes/on/results.json: the "
                                "folder /a/long/folder does not exist."}) {
        SCOPED_TRACE(pszText);
        auto box = CreateMessageBox(pszText, MB_YESNOCANCEL | MB_ICONQUESTION);
        box->show();
        QApplication::processEvents();
        const int nCaption = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle());
        EXPECT_GE(box->width(), MessageBoxMinimumWidth(box->font()));
        // The minimum is strictly wider than the caption's text advance, and it holds even for the
        // empty text.
        EXPECT_GT(MessageBoxMinimumWidth(box->font()), nCaption);
        box->hide();
    }
}
