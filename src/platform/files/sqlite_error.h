#pragma once

#include <QString>

// Why SQLite refused a call. The detail is SQLite's own message;
// errorDescription() is the sentence to show.
class SqliteError {
public:
    enum class Kind {
        cannotOpen,  // the database file cannot be opened or created
        busy,        // another connection holds the database for longer than the wait
        full,        // the disk is full
        readOnly,    // the database may not be written
        corrupt,     // the file is damaged or not a database
        link,        // the database file is a symbolic link, which is not followed
        failed,      // anything else
    };

    // The error of SQLite's result code `code` (primary or extended) with its message.
    static SqliteError fromCode(int code, QString message);

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const SqliteError&, const SqliteError&) = default;

private:
    SqliteError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
