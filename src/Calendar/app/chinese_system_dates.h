#pragma once
// Qt's own widgets (the file dialog's date column, for one) format dates
// with the system locale, which Qt reads from the environment once, when the
// application object is made. The interface is Chinese whatever the
// session's language, so the time category is pointed at Chinese first.
namespace brindle {

// Before the application object: unless the session already formats times
// in Chinese, sets LC_TIME to "zh_CN.UTF-8" (an LC_ALL that would override
// it moves to LANG, so the other categories keep the session's value).
void prefer_chinese_system_dates();

// After the application object: the C library's own categories back to the
// session's values (its set-up fails as a whole when the Chinese time locale
// is not installed; that category alone stays "C").
void restore_c_library_locale();

} // namespace brindle
