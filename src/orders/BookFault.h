// The faults of an order book, whichever store keeps it, and how a book is opened.
#pragma once

#include "base/Exception.h"

#include <string>

namespace velkor {

// Why a book cannot be used.
enum class TBookFault {
    Folder,      // the folder is missing and cannot be made
    ReadOnly,    // the folder or the file cannot be written
    Missing,     // a book that is only read does not exist
    NotSqlite,   // the file is something else
    Foreign,     // an SQLite database of another program
    NewerSchema, // made by a newer version of the program
    Full,        // the disk (or the file's limit) is full
    InUse,       // another merchant writes to it
    Other,       // any other fault of SQLite or the system
    Server,      // the database server cannot be reached, or the steps kept for it are too many
};

// A fault of the book. what() is English, for the console program; CzechReason() is the reason
// in Czech (UTF-8), for the merchant's log. Path() is the file, or the server's URI with its
// password masked.
class EOrderBook : public Exception {
public:
    EOrderBook(TBookFault fault, std::string path, std::string english, std::string czech)
        : Exception(path + ": " + english), FFault(fault), FPath(std::move(path)),
          FCzech(std::move(czech)) {}
    TBookFault Fault() const { return FFault; }
    const std::string& Path() const { return FPath; }
    const std::string& CzechReason() const { return FCzech; }

private:
    TBookFault FFault;
    std::string FPath;
    std::string FCzech;
};

enum class TBookAccess {
    Write, // a merchant (or a copy): makes what is missing, brings the schema up to date
    Read,  // the viewers: the book must exist; nothing is ever written
};

} // namespace velkor
