#include "platform/qt/QtMessageBox.h"

#include "platform/base/MessageBox.h"
#include "platform/qt/Display.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {
QMessageBox::Icon IconOf(unsigned nType)
{
    switch (nType & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonAnswer
{
    QMessageBox::StandardButton button;
    int nAnswer;
};

// The buttons of a style, in the order they read; the first is the default
// unless the style names the second.
std::vector<ButtonAnswer> ButtonsOf(unsigned nType)
{
    switch (nType & 0x0F) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// A box sized to a one-word text is narrower than its caption, which the
// window manager then cuts ("Vess...nwick"): a row of the box's grid is
// held at the caption's width.
void KeepCaptionWhole(QMessageBox& box)
{
    auto* pGrid = qobject_cast<QGridLayout*>(box.layout());
    if (!pGrid)
        return;
    pGrid->addItem(new QSpacerItem(MessageBoxMinimumWidth(box.font()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                   pGrid->rowCount(), 0, 1, pGrid->columnCount());
}
}

int MessageBoxMinimumWidth(const QFont& font)
{
    // The title bar's font is the window manager's: take the form's in bold,
    // and room for the window icon and three buttons of the bar's height.
    QFont title = font;
    title.setBold(true);
    const QFontMetrics metrics(title);
    return metrics.horizontalAdvance(QString::fromLatin1(APP_TITLE)) + 5 * metrics.height();
}

std::unique_ptr<QMessageBox> CreateMessageBox(const char* pszText, unsigned nType, QWidget* pParent)
{
    auto box = std::make_unique<QMessageBox>(pParent);
    box->setWindowTitle(QString::fromLatin1(APP_TITLE));
    box->setText(QString::fromUtf8(pszText ? pszText : ""));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(IconOf(nType));
    QMessageBox::StandardButtons buttons;
    const auto answers = ButtonsOf(nType);
    for (const auto& a : answers)
        buttons |= a.button;
    box->setStandardButtons(buttons);
    box->setDefaultButton((nType & MB_DEFBUTTON2) && answers.size() > 1 ? answers[1].button : answers.front().button);
    // Escape closes a box with Cancel as Cancel; without Cancel only OK may close it.
    if (buttons & QMessageBox::Cancel)
        box->setEscapeButton(QMessageBox::Cancel);
    else if (answers.size() == 1)
        box->setEscapeButton(answers.front().button);
    KeepCaptionWhole(*box);
    return box;
}

int ShowQtMessageBox(const char* pszText, unsigned nType)
{
    if (!ApplicationHasDisplay() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return AnswerOnStandardError(pszText, nType);
    auto box = CreateMessageBox(pszText, nType, QApplication::activeWindow());
    const auto clicked = static_cast<QMessageBox::StandardButton>(box->exec());
    for (const auto& a : ButtonsOf(nType))
        if (a.button == clicked)
            return a.nAnswer;
    // Closed by the window manager: Cancel where there is one, else the default.
    return (nType & 0x0F) == MB_YESNOCANCEL || (nType & 0x0F) == MB_OKCANCEL ? IDCANCEL
                                                                             : DefaultMessageBoxAnswer(nType);
}

void InstallQtMessageBoxes()
{
    SetMessageBoxHandler([](const char* pszText, unsigned nType) { return ShowQtMessageBox(pszText, nType); });
}
