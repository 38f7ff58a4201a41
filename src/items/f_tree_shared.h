/*
 * Gives the tree window's sources common data roles, question flags and small helpers for tags,
 * captions, prompts and errors.
 */
#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"

// What the files of the tree window (f_tree.cpp, f_tree_saving.cpp, f_tree_branch_commands.cpp) share.
namespace tree_window {
inline constexpr int kKey_role = Qt::UserRole;
inline constexpr int kTag_role = Qt::UserRole + 1;
// The second button is No, so Enter declines.
inline constexpr int kAsk = Mb::yes_no | Mb::question | Mb::default_button2;
inline const QString kDuplicate_name = QStringLiteral("An item with this name already exists in the same category.");

inline int Tag_of(const QTreeWidgetItem* node) {
    // A node without a tag also gives 0, because an empty QVariant converts to 0.
    return node ? node->data(0, kTag_role).toInt() : 0;
}

inline QString Without_trailing_tilde(QString text) {
    // Only one tilde goes: "Notes~~" becomes "Notes~".
    if (text.endsWith('~')) text.chop(1);
    return text;
}

inline QString Ask_text(const QString& prompt, const QString& title, const QString& default_text) {
    const Reentry_guard asking(GLB_input_box_open);
    return Input_box(prompt, title, default_text).trimmed();
}

inline bool Is_duplicate_error(const App_error& e) {
    return e.number() == 3022;
}
}  // namespace tree_window
