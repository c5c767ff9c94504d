#pragma once
// What a user reads when a change could not be stored: "保存失败：" with the
// cause in words (a full disk, a read-only data folder, missing rights) and
// the file that was being written.
#include <QString>

#include <exception>

namespace brindle {

class FileWriteError;

// The text for a failure thrown by a store's save; a FileWriteError names
// its cause, any other failure gives its own message.
QString save_failure_text(const std::exception& error);
// The cause alone, for a system error number.
QString write_error_cause(int error_number);
// The cause of a failed write: the bound it would have passed for a
// FileTooLargeError, else the system's error in words.
QString write_failure_cause(const FileWriteError& error);

// Writes and removes a small probe file in `folder` the way every store
// writes; the text telling the user that the folder cannot be written, and
// why, or empty when the probe went through.
QString data_folder_write_problem(const QString& folder);

} // namespace brindle
