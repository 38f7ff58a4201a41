#pragma once

// The keys of the user's settings file, each named once. Keys built from a window's name (its stored place and size)
// are made where they are used.
namespace Setting_key {
inline constexpr char autom[] = "autom";
inline constexpr char black_screen[] = "black_screen";
inline constexpr char fit_mode[] = "fit_mode";
inline constexpr char hide_mousepointer[] = "hide_mousepointer";
inline constexpr char init_dir_for_search[] = "init_dir_for_search";
inline constexpr char interval[] = "interval";
inline constexpr char jpeg_quality[] = "jpeg_quality";
inline constexpr char last_db_file[] = "last_db_file";
inline constexpr char last_picture_file[] = "last_picture_file";
inline constexpr char last_saved_as_file[] = "last_saved_as_file";
inline constexpr char last_saved_file[] = "last_saved_file";
inline constexpr char last_slide_show[] = "last_slide_show";
inline constexpr char last_slide_show_dir[] = "last_slide_show_dir";
inline constexpr char last_thumbnail_file[] = "last_thumbnail_file";
inline constexpr char last_tip_nr[] = "last_tip_nr";
inline constexpr char modem_port[] = "modem_port";
inline constexpr char pic_back_color[] = "pic_back_color";
inline constexpr char picture_editor[] = "picture_editor";
inline constexpr char random[] = "random";
inline constexpr char skip_login[] = "skip_login";
inline constexpr char skip_resolution_warnings[] = "skip_resolution_warnings";
}  // namespace Setting_key
