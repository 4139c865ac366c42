#pragma once

#include <QTextDocument>
#include <QWidget>

#include <string>

// A tooltip as the user reads it: Qt's rich text back to plain lines, and
// with the lines joined again where bJoin, for finding a phrase the wrap
// may have split.
inline std::string ShownToolTip(const QWidget* p, bool bJoin = true)
{
    QTextDocument shown;
    shown.setHtml(p->toolTip());
    QString text = shown.toPlainText();
    if (bJoin)
        text.replace(u'\n', u' ');
    return text.toStdString();
}
