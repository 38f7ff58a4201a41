#include "table/table_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The narrowest title box worth showing beside the other fields, in twips.
constexpr double kLeast_title_width = 1500;
// The narrowest filter box in which a typed word can be seen, when the window does not measure one.
constexpr double kLeast_filter_width = 1200;
// What the category, date and collection filters keep at the least in a narrow window: a few letters.
constexpr double kFew_letters_width = 600;
// The gap between the filter row and the row the title and content filters move to in a narrow window.
constexpr double kFilter_row_gap = 45;

using Rects = std::array<Ctl_rect, kCtl_count>;

// The filter boxes left to right; each gives its place to the next.
constexpr Ctl kFilter_row[] = {Ctl::t_filter_collection, Ctl::look_filter_collection, Ctl::t_filter_cat,
                               Ctl::look_filter_cat,     Ctl::t_filter_mark,          Ctl::t_filter_id,
                               Ctl::t_filter_date_ref,   Ctl::t_filter_title,         Ctl::t_filter_content};

Ctl_rect& At(Rects& r, Ctl c) {
    return r[static_cast<size_t>(c)];
}

double Least_or(const Table_layout_input& in, Ctl c, double otherwise) {
    const double least = in.least_width[static_cast<size_t>(c)];
    return least > 0 ? least : otherwise;
}

// The category, date, collection and Id filters give up to need twips, first down to a word each, then down to a
// few letters; the boxes after a giver move left with it. Returns what they could not give.
double Give_up_room(Rects& r, double need, double word) {
    for (const double floor : {std::max(word, kFew_letters_width), kFew_letters_width}) {
        for (const Ctl giver :
             {Ctl::t_filter_cat, Ctl::t_filter_date_ref, Ctl::t_filter_collection, Ctl::t_filter_id}) {
            Ctl_rect& g = At(r, giver);
            const double give = std::min(need, g.width - floor);
            if (need <= 0 || !g.visible || give <= 0) continue;
            g.width -= give;
            need -= give;
            bool after = false;
            for (const Ctl c : kFilter_row) {
                if (after) At(r, c).left -= give;
                after = after || c == giver;
            }
        }
    }
    return std::max(need, 0.0);
}

// The title and content filters (their tops already set) share the room from their left edge to end: the title
// keeps its column's width while the content still gets a word.
void Share_title_and_content(Rects& r, const Grid_columns& col, double end, double word_title, double word_content) {
    Ctl_rect& title = At(r, Ctl::t_filter_title);
    Ctl_rect& content = At(r, Ctl::t_filter_content);
    const double room = std::max(end - title.left, 0.0);
    const double wish = std::max(title.width, word_title);
    if (!content.visible) {
        title.width = std::min(wish, room);
        return;
    }
    title.width = std::max(std::min(word_title, room / 2), std::min(wish, room - word_content));
    content.left = title.right();
    content.width = std::min(std::max(col[col_item_content].width, word_content), std::max(end - title.right(), 0.0));
}

// Wide columns before the title (those of the all-collections table at its opening size) would leave the title and
// content filters a few pixels. The category, date and collection filters give up what they need to show a word;
// when that is not enough (a narrow window) the title and content filters take a row of their own under the others,
// whose boxes then only give up what keeps them before the Clear button.
void Fit_the_filter_row(const Table_layout_input& in, const Grid_columns& col, Table_layout_result& out) {
    Rects& r = out.at;
    Ctl_rect& title = At(r, Ctl::t_filter_title);
    Ctl_rect& content = At(r, Ctl::t_filter_content);
    const double end = At(r, Ctl::b_clear).left - 60;
    const double word_title = Least_or(in, Ctl::t_filter_title, kLeast_filter_width);
    const double word_content = Least_or(in, Ctl::t_filter_content, kLeast_filter_width);
    const double words = word_title + (content.visible ? word_content : 0);
    const double short_of = words - (end - title.left);
    Rects tried = r;
    if (short_of <= 0 || Give_up_room(tried, short_of, word_title) <= 0) {
        r = tried;
        Share_title_and_content(r, col, end, word_title, word_content);
        return;
    }
    // A row of their own: the other boxes end before the Clear button, the title and content filters span the
    // frame under them.
    Give_up_room(r, title.left - end, word_title);
    for (const Ctl c : kFilter_row) {
        Ctl_rect& box = At(r, c);
        if (c == Ctl::t_filter_title) break;
        if (box.right() > end) box.width = std::max(0.0, end - box.left);
    }
    const double row = title.height + kFilter_row_gap;
    title.top += row;
    content.top = title.top;
    title.left = At(r, Ctl::t_filter_collection).left;
    Share_title_and_content(r, col, At(r, Ctl::fra_filters).width - 75, word_title, word_content);
    At(r, Ctl::fra_filters).height += row;
    At(r, Ctl::fra_filters).top -= row;
    At(r, Ctl::grid).height -= row;
}

double Round15(double x) {
    return std::floor(x / 15.0) * 15.0;
}
}  // namespace

Table_layout_result Table_layout(const Table_layout_input& in, Grid_columns col) {
    Table_layout_result out;
    out.columns = col;
    if (in.minimized) return out;
    out.laid_out = true;
    auto& r = out.at;
    const auto R = [&](Ctl c) -> Ctl_rect& { return r[static_cast<size_t>(c)]; };
    const auto C = [&](int n) -> Grid_column& { return col[static_cast<size_t>(n)]; };
    const Table_setup& s = in.setup;
    const bool dated = s.date_columns;
    const double W = in.width, H = in.height;
    for (size_t i = 0; i < kCtl_count; ++i) r[i].width = in.given_width[i];

    // Column corrections.
    if (((C(2).visible && C(2).width > 100) || (C(4).visible && C(4).width > 100)) && C(5).visible) {
        C(5).visible = false;
        if (!C(6).visible) {
            C(6).visible = true;
            C(6).width = std::max({C(6).width, 400.0, in.least_column[col_date_ref]});
        }
    }
    for (int n = 1; n <= s.last_col; ++n) {
        if (C(n).width <= 150) {
            C(n).width = 0;
            C(n).visible = false;
        }
    }

    const double E = H < 5000 ? 0 : std::floor((H - 5000) / 3);
    const int nb = in.storm_visible ? 8 : 7;
    const double h = 300;
    R(Ctl::b_clear).width = 950;
    R(Ctl::List1).width = 2775;
    R(Ctl::List1).height = 3600;
    R(Ctl::grid).left = 60;
    R(Ctl::grid).top = 60;
    R(Ctl::fra_filters).left = 45;
    for (Ctl c : {Ctl::look_filter_cat, Ctl::look_cat, Ctl::look_filter_collection, Ctl::look_collection})
        R(c).width = 240;
    R(Ctl::lab_filters).left = 30;
    R(Ctl::t_item_content).height = 850 + E;

    if (s.collection_idx == 6 && !C(6).visible) {
        C(6).visible = true;
        C(6).width = std::max(1100.0, in.least_column[col_date_ref]);
    }

    R(Ctl::grid).height = H - in.extra_height - (dated ? 3325 : 2905) - E;
    R(Ctl::grid).width = W - 270 - in.extra_width;

    for (Ctl c : {Ctl::t_date_exp, Ctl::t_date_rem, Ctl::t_date_ref}) R(c).height = 330;
    for (Ctl c : {Ctl::t_filter_collection, Ctl::t_filter_cat, Ctl::t_filter_mark, Ctl::t_filter_id,
                  Ctl::t_filter_date_ref, Ctl::t_filter_title, Ctl::t_filter_content, Ctl::t_collection, Ctl::t_cat,
                  Ctl::t_mark, Ctl::t_item_id, Ctl::t_item_title})
        R(c).height = h;
    R(Ctl::look_filter_collection).height = R(Ctl::t_filter_collection).height - 15;
    R(Ctl::look_filter_cat).height = R(Ctl::t_filter_cat).height - 15;
    R(Ctl::look_collection).height = R(Ctl::t_collection).height - 15;
    R(Ctl::look_cat).height = R(Ctl::t_cat).height - 15;
    R(Ctl::b_clear).height = R(Ctl::t_filter_content).height - 30;
    R(Ctl::lab_filters).height = 195;
    for (Ctl c : {Ctl::lab_collection, Ctl::lab_cat, Ctl::lab_mark, Ctl::lab_id, Ctl::lab_date_ref, Ctl::lab_title,
                  Ctl::lab_date_exp, Ctl::lab_date_rem, Ctl::lab_content})
        R(c).height = 255;

    // Filter row.
    const bool collection_box = s.all_collections && C(1).width > 270;
    for (Ctl c : {Ctl::t_filter_collection, Ctl::look_filter_collection, Ctl::lab_collection, Ctl::t_collection,
                  Ctl::look_collection})
        R(c).visible = collection_box;
    R(Ctl::t_filter_collection).left = R(Ctl::lab_filters).right() + 45;
    R(Ctl::fra_filters).top = R(Ctl::grid).bottom() + 75;
    if (!C(3).visible || C(3).width < 100) {
        R(Ctl::t_filter_mark).width = 0;
        R(Ctl::t_filter_mark).visible = false;
    } else {
        R(Ctl::t_filter_mark).visible = true;
        R(Ctl::t_filter_mark).width = C(3).width > 140 ? C(3).width - 30 : 0;
    }
    R(Ctl::t_filter_cat).left = C(1).visible ? C(1).width + 270 : R(Ctl::t_filter_collection).left;
    R(Ctl::lab_filters).top = 45;
    R(Ctl::t_filter_mark).top = R(Ctl::lab_filters).top;
    for (Ctl c : {Ctl::t_filter_collection, Ctl::t_filter_cat, Ctl::t_filter_id, Ctl::t_filter_date_ref,
                  Ctl::t_filter_title, Ctl::t_filter_content})
        R(c).top = R(Ctl::t_filter_mark).top;
    R(Ctl::b_clear).top = R(Ctl::t_filter_mark).top + 15;
    R(Ctl::look_filter_cat).top = R(Ctl::t_filter_mark).top + 15;
    R(Ctl::fra_andor).width = 1200;
    R(Ctl::fra_andor).height = 375;
    R(Ctl::fra_andor).top = R(Ctl::t_filter_content).top - 90;
    {
        const double w = C(1).width - R(Ctl::look_filter_collection).width - 240;
        R(Ctl::t_filter_collection).width = w > 0 ? w : 270;
        // The box and its button end before the category filter, which stands over its column: the box gives up
        // what a wide "filters" label takes, down to 270; beyond that the category filter moves right.
        const double room = R(Ctl::t_filter_cat).left - 30 - R(Ctl::look_filter_collection).width - 30 -
                            R(Ctl::t_filter_collection).left;
        if (collection_box && R(Ctl::t_filter_collection).width > room)
            R(Ctl::t_filter_collection).width = std::max(room, 270.0);
        R(Ctl::look_filter_collection).left = R(Ctl::t_filter_collection).right() + 30;
        R(Ctl::look_filter_collection).top = R(Ctl::t_filter_mark).top + 15;
        if (collection_box)
            R(Ctl::t_filter_cat).left =
                std::max(R(Ctl::t_filter_cat).left, R(Ctl::look_filter_collection).right() + 30);
    }
    {
        const double w = C(2).width - R(Ctl::look_filter_cat).width - 60 - (s.all_collections ? 0 : 165);
        R(Ctl::t_filter_cat).width = w > 0 ? w : 0;
        R(Ctl::look_filter_cat).left = R(Ctl::t_filter_cat).right() + 30;
    }
    R(Ctl::t_filter_mark).left = R(Ctl::look_filter_cat).right() + 45;
    R(Ctl::t_filter_id).left = C(3).visible ? R(Ctl::t_filter_mark).right() : R(Ctl::t_filter_mark).left;
    R(Ctl::t_filter_id).visible = C(4).visible;
    R(Ctl::t_filter_id).width = C(4).visible ? C(4).width : 0;
    R(Ctl::t_filter_date_ref).left = C(4).visible ? R(Ctl::t_filter_id).right() : R(Ctl::t_filter_id).left;
    R(Ctl::t_filter_date_ref).visible = C(6).visible;
    R(Ctl::t_filter_date_ref).width = C(6).visible ? C(6).width : 0;
    R(Ctl::t_filter_title).left = C(6).visible ? R(Ctl::t_filter_date_ref).right() : R(Ctl::t_filter_date_ref).left;
    if (!C(5).visible) C(5).width = 0;
    R(Ctl::t_filter_title).width = C(7).width - 45 + C(5).width;
    R(Ctl::t_filter_content).left = R(Ctl::t_filter_title).right();
    R(Ctl::t_filter_content).width = C(8).width;
    R(Ctl::t_filter_content).visible = C(8).visible;
    R(Ctl::fra_filters).height = R(Ctl::t_filter_mark).bottom() + 105;
    R(Ctl::fra_filters).width = W - 240;

    // Edit area.
    R(Ctl::fra_edit).top = R(Ctl::fra_filters).bottom() + 60;
    R(Ctl::fra_edit).left = R(Ctl::fra_filters).left;
    R(Ctl::fra_edit).width = W - 250;
    R(Ctl::lab_mark).top = 45;
    for (Ctl c : {Ctl::t_mark, Ctl::lab_collection, Ctl::t_collection, Ctl::lab_cat, Ctl::t_cat, Ctl::lab_id,
                  Ctl::t_item_id, Ctl::lab_date_ref, Ctl::t_date_ref, Ctl::lab_title, Ctl::t_item_title})
        R(c).top = R(Ctl::lab_mark).top;
    R(Ctl::look_collection).top = R(Ctl::t_collection).top + 15;
    R(Ctl::look_cat).top = R(Ctl::t_cat).top + 15;
    out.title_font_bold_12 = s.collection_idx == 2;
    // The fields take their columns' widths, but never less than their widest value needs.
    R(Ctl::t_item_id).width = std::max(C(4).width, in.least_width[static_cast<size_t>(Ctl::t_item_id)]);
    R(Ctl::t_mark).width = std::max(C(3).width, in.least_width[static_cast<size_t>(Ctl::t_mark)]);
    R(Ctl::t_cat).width = C(2).width;
    R(Ctl::t_collection).width = C(1).width;
    R(Ctl::lab_mark).visible = R(Ctl::t_mark).visible = C(3).visible;
    if (!C(3).visible) R(Ctl::t_mark).width = 0;
    R(Ctl::lab_id).visible = R(Ctl::t_item_id).visible = C(4).visible;
    if (!C(4).visible) R(Ctl::t_item_id).width = 0;

    R(Ctl::lab_collection).left = 30;
    R(Ctl::t_collection).left = R(Ctl::lab_collection).right() + 30;
    R(Ctl::look_collection).left = R(Ctl::t_collection).right() + 15;
    R(Ctl::lab_cat).left = s.all_collections ? R(Ctl::look_collection).right() + 60 : R(Ctl::lab_collection).left;
    R(Ctl::t_cat).left = R(Ctl::lab_cat).right() + 30;
    R(Ctl::look_cat).left = R(Ctl::t_cat).right() + 30;
    R(Ctl::lab_mark).left = R(Ctl::look_cat).right() + 30;
    R(Ctl::t_mark).left = R(Ctl::lab_mark).right() + 30;
    R(Ctl::lab_id).left = C(3).visible ? R(Ctl::t_mark).right() + 60 : R(Ctl::lab_mark).left;
    R(Ctl::t_item_id).left = R(Ctl::lab_id).right() + 30;
    R(Ctl::lab_date_ref).left = C(4).visible ? R(Ctl::t_item_id).right() + 60 : R(Ctl::lab_id).left;
    R(Ctl::t_date_ref).left = R(Ctl::lab_date_ref).right() + 30;
    R(Ctl::lab_title).left = C(6).visible ? R(Ctl::t_date_ref).right() + 60 : R(Ctl::lab_date_ref).left;
    R(Ctl::t_item_title).left = R(Ctl::lab_title).right() + 30;
    // A title with no room left on the first row (the all-collections table at its opening width) gets a row of
    // its own rather than a box cut off at the window's edge.
    double rows_bottom = R(Ctl::t_cat).bottom();
    const bool title_row = R(Ctl::fra_edit).width - R(Ctl::t_item_title).left - 105 < kLeast_title_width;
    if (title_row) {
        R(Ctl::lab_title).top = R(Ctl::t_item_title).top = rows_bottom + 60;
        R(Ctl::lab_title).left = R(Ctl::lab_collection).left;
        // A reference date that the first row cannot hold whole starts the new row.
        if (C(6).visible && R(Ctl::t_date_ref).right() > R(Ctl::fra_edit).width - 105) {
            R(Ctl::lab_date_ref).top = R(Ctl::t_date_ref).top = rows_bottom + 60;
            R(Ctl::lab_date_ref).left = R(Ctl::lab_collection).left;
            R(Ctl::t_date_ref).left = R(Ctl::lab_date_ref).right() + 30;
            R(Ctl::lab_title).left = R(Ctl::t_date_ref).right() + 60;
        }
        R(Ctl::t_item_title).left = R(Ctl::lab_title).right() + 30;
        // The grid gives up the height of the new row.
        const double extra = std::max(R(Ctl::t_item_title).bottom(),
                                      R(Ctl::t_date_ref).top > rows_bottom ? R(Ctl::t_date_ref).bottom() : 0.0) -
                             rows_bottom;
        R(Ctl::grid).height -= extra;
        R(Ctl::fra_filters).top -= extra;
        R(Ctl::fra_edit).top -= extra;
        rows_bottom += extra;
    }
    {
        const double w = R(Ctl::fra_edit).width - R(Ctl::t_item_title).left - 105;
        R(Ctl::t_item_title).width = w > 100 ? w : 100;
    }
    for (Ctl c : {Ctl::lab_date_exp, Ctl::t_date_exp, Ctl::lab_date_rem, Ctl::t_date_rem}) R(c).visible = dated;
    if (dated) {
        R(Ctl::lab_date_exp).top = rows_bottom + 60;
        R(Ctl::lab_date_exp).left = R(Ctl::lab_collection).left;
        R(Ctl::t_date_exp).left = R(Ctl::lab_date_exp).right() + 45;
        R(Ctl::t_date_exp).top = R(Ctl::lab_date_exp).top;
        R(Ctl::lab_date_rem).left = R(Ctl::t_date_exp).right() + 350;
        R(Ctl::lab_date_rem).top = R(Ctl::lab_date_exp).top;
        R(Ctl::t_date_rem).left = R(Ctl::lab_date_rem).right() + 45;
        R(Ctl::t_date_rem).top = R(Ctl::t_date_exp).top;
    }
    R(Ctl::t_date_ref).visible = R(Ctl::lab_date_ref).visible = C(6).visible;
    if (!C(6).visible) C(6).width = 0;
    R(Ctl::lab_content).top = (dated ? R(Ctl::t_date_exp).bottom() : rows_bottom) + 60;
    R(Ctl::lab_content).left = R(Ctl::lab_collection).left;
    R(Ctl::t_item_content).top = R(Ctl::lab_content).top;
    R(Ctl::t_item_content).left = R(Ctl::lab_content).right() + 30;
    R(Ctl::b_browse).width = Round15(350);
    R(Ctl::b_browse).height = R(Ctl::t_item_content).height / 2;
    R(Ctl::b_browse_dir).width = R(Ctl::b_browse).width;
    R(Ctl::b_browse_dir).height = R(Ctl::b_browse).height;
    R(Ctl::t_item_content).width = R(Ctl::fra_edit).width - R(Ctl::b_browse).width - R(Ctl::lab_content).width - 170;
    R(Ctl::b_browse).left = R(Ctl::t_item_content).right() + 30;
    R(Ctl::b_browse).top = R(Ctl::t_item_content).top;
    R(Ctl::b_browse_dir).left = R(Ctl::b_browse).left;
    R(Ctl::b_browse_dir).top = R(Ctl::b_browse).bottom();

    // Clear button and the and/or frame.
    R(Ctl::b_clear).left = R(Ctl::fra_filters).width - R(Ctl::b_clear).width - 60 - R(Ctl::fra_andor).width - 60;
    Fit_the_filter_row(in, col, out);
    R(Ctl::fra_andor).left = R(Ctl::b_clear).right() + 30;

    R(Ctl::fra_edit).height = R(Ctl::t_item_content).bottom() + 105;

    // Button row, centred. When a caption is wider than its share of the row (a narrow window, a large font), the
    // buttons take two rows and the grid gives up the second row's height, so that no caption is cut.
    std::vector<Ctl> buttons = {Ctl::b_add, Ctl::b_edit, Ctl::b_save, Ctl::b_delete, Ctl::b_zoom, Ctl::b_find};
    if (in.storm_visible) buttons.push_back(Ctl::b_storm);
    buttons.push_back(Ctl::b_exit);
    const double room = W - in.extra_width - 600;
    double widest = 0;
    for (Ctl c : buttons) widest = std::max(widest, in.least_width[static_cast<size_t>(c)]);
    const int per_row = Round15(room / nb) >= widest ? nb : (nb + 1) / 2;
    const double button_h = 330, row_gap = 60;
    if (per_row < nb) {
        const double extra = button_h + row_gap;
        R(Ctl::grid).height -= extra;
        R(Ctl::fra_filters).top -= extra;
        R(Ctl::fra_edit).top -= extra;
    }
    const double bw = Round15(room / per_row);
    for (int i = 0; i < nb; ++i) {
        const int row = i / per_row, column = i % per_row;
        const int in_row = row == 0 ? per_row : nb - per_row;
        R(buttons[static_cast<size_t>(i)]) = {(W - in_row * bw) / 2 - 45 + column * bw,
                                              R(Ctl::fra_edit).bottom() + 90 + row * (button_h + row_gap), bw, button_h,
                                              true};
    }
    // A hidden storm button keeps the place the cancel button takes.
    if (!in.storm_visible) {
        R(Ctl::b_storm) = R(Ctl::b_exit);
        R(Ctl::b_storm).visible = false;
    }

    R(Ctl::pic_adjust).width = 180;
    R(Ctl::pic_adjust).height = 180;
    R(Ctl::pic_adjust).left = W - 180 - in.nonclient_width;
    R(Ctl::pic_adjust).top = H - 180 - in.nonclient_height;
    out.columns = col;
    return out;
}
