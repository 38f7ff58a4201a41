#pragma once

// What the shipped help pages say, for the tests that hold a topic's statements about keys, clicks and menu entries
// against what the window does.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Both editions' pages.
inline const QStringList kHelp_pages = {QStringLiteral("orvane_help.html"), QStringLiteral("brdc_help.html")};

// The words of a topic of a shipped page, from its heading to the next one: the markup left out, quotes and dashes
// as plain characters, blanks and line ends made single blanks; empty when the page has no such topic.
inline QString Help_topic_words(const QString& page, const QString& anchor) {
    QFile f(QStringLiteral(ORVANE_DATA_DIR) + "/help/" + page);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString html = QString::fromUtf8(f.readAll());
    const qsizetype start = html.indexOf("name=\"" + anchor + "\"");
    if (start < 0) return {};
    const qsizetype end = html.indexOf("<h2>", start);
    html = html.mid(start, end < 0 ? -1 : end - start);
    html.remove(QRegularExpression("^[^>]*>"));
    html.remove(QRegularExpression("<[^>]*>"));
    html.replace("&ldquo;", "\"").replace("&rdquo;", "\"").replace("&minus;", "-").replace("&ndash;", "-");
    html.replace("&amp;", "&");
    return html.simplified();
}

// The topic's words in each page that has it (a topic of the full edition's functions is in its page only).
inline QStringList Help_topic_in_pages(const QString& anchor) {
    QStringList topics;
    for (const QString& page : kHelp_pages) {
        const QString words = Help_topic_words(page, anchor);
        if (!words.isEmpty()) topics << words;
    }
    return topics;
}
