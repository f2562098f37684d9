#pragma once

#include <QString>

// Why the database refused a write, in the user's terms.
struct WriteFailure
{
    enum class Cause {
        // Another program holds the database; the write goes through once it lets go.
        Held,
        // The disk holding the database is full.
        DiskFull,
        // The database file or its folder cannot be written.
        ReadOnly,
        // The file was removed, or whatever else the database reported.
        Other,
    };

    Cause cause = Cause::Other;
    // The sentence for the user, naming the file or folder.
    QString reason;
    // The reason in a few words without the path, for a notice with one line to spare.
    QString brief;
};
