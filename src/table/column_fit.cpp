/*
 * Works out how many pixels a text needs in a grid cell, a header section or a line edit, and
 * turns this into least column widths in twips. The sample texts are written in the font's widest
 * digit, so one measurement stands for other values of the same shape. The widget's own style is
 * asked with a filled style option, so margins and frames follow the style in use.
 * Least_column_widths joins the pieces and takes the wider of content and caption. Nothing is kept
 * between calls.
 */
#include "table/column_fit.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTime>
#include <algorithm>

#include "core/utils.h"
#include "platform/twips.h"

namespace {
// Only a strictly wider digit replaces the one found so far, so a font whose digits are all
// equally wide gives '0'.
QChar Widest_digit(const QFontMetrics& metrics) {
    QChar widest('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest)) widest = QChar(d);
    return widest;
}

// Separators and letters stay as they are and count with their own widths. The text is taken by
// value, so the caller's string is not changed.
QString Digits_widened(QString text, const QFontMetrics& metrics) {
    const QChar widest = Widest_digit(metrics);
    for (QChar& c : text)
        if (c.isDigit()) c = widest;
    return text;
}
}  // namespace

QString Widest_id_text(const QFontMetrics& metrics) {
    return Digits_widened(QStringLiteral("0000m"), metrics);
}

QString Widest_date_text(const QFontMetrics& metrics) {
    // Month 12 and day 28 have two digits each, so a format without leading zeros still gives its
    // longest numbers.
    return Digits_widened(Format_date_time(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59))), metrics);
}

QString Widest_row_number(const QFontMetrics& metrics, qint64 rows) {
    // No rows are treated as one row, so there is room for at least one digit; 1234 rows give four
    // widest digits.
    return QString(QString::number(std::max<qint64>(rows, 1)).size(), Widest_digit(metrics));
}

int Cell_width_px(const QTableView* grid, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(grid->font());
    // Without this feature the style leaves the text out of the size.
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.textElideMode = Qt::ElideNone;
    // One more pixel for the grid line the cell gives up.
    return grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid).width() + 1;
}

int Header_width_px(const QHeaderView* header, const QString& text) {
    QStyleOptionHeader option;
    option.initFrom(header);
    // Measured bold, as the header measures its own sections (a highlighted section is drawn bold).
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.orientation = header->orientation();
    option.section = 0;
    option.text = text;
    option.textAlignment = header->defaultAlignment();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

int Box_width_px(const QLineEdit* box, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    // The 1000 pixels are only a probe: the frame is taken as a difference below, so the width
    // itself drops out. The 20 serves a box that has no height yet.
    option.rect = QRect(0, 0, 1000, box->height() > 0 ? box->height() : 20);
    // The box shows a text unscrolled when the text, the caret and two pixels each side fit its contents.
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    // If the contents are 994 of the 1000 pixels, the frame is 6; a text of 50 pixels then needs
    // 50 + 1 + 4 + 6 = 61, plus the text margins.
    const int frame = option.rect.width() - contents.width();
    return QFontMetrics(box->font()).horizontalAdvance(text) + 1 + 2 * 2 + frame + margins.left() + margins.right();
}

Column_widths Least_column_widths(const QTableView* grid, const Table_setup& setup) {
    Column_widths least{};
    const QFontMetrics metrics(grid->font());
    const Table_captions captions = Collection_captions(setup.collection_idx);
    const auto fit = [&](int column, const QString& widest) {
        const int px = std::max(Cell_width_px(grid, widest),
                                Header_width_px(grid->horizontalHeader(), captions.column[column] + '*'));
        least[static_cast<size_t>(column)] = Px_to_twips(px);
    };
    // With an empty text the cell gives little more than its margins, so the caption normally
    // decides. Columns not fitted here keep the least width 0.
    fit(col_mark, QString());
    fit(col_item_id, Widest_id_text(metrics));
    fit(col_date_ref, Widest_date_text(metrics));
    if (setup.date_columns) {
        // Their captions follow their widths; the short ones are what a date-wide column shows.
        for (int c : {int(col_date_expiry), int(col_date_remind)}) {
            least[static_cast<size_t>(c)] = Px_to_twips(
                std::max(Cell_width_px(grid, Widest_date_text(metrics)),
                         Header_width_px(grid->horizontalHeader(),
                                         (c == col_date_expiry ? "Exp.D" : "Rem.D") + QStringLiteral("*"))));
        }
    }
    return least;
}
