// Which store keeps a book: a postgresql:// URI names a PostgreSQL server, anything else is the
// file of an SQLite book.
#pragma once

#include "orders/BookFault.h"
#include "orders/OrderBook.h"

#include <functional>
#include <memory>
#include <string>

namespace velkor {

// True for "postgresql://..." and "postgres://...", libpq's URI schemes.
bool IsServerBook(const std::string& location);

// `location` as logs and messages may show it: the password of a URI (in its user part or as
// a password= parameter) replaced by "***".
std::string MaskPassword(const std::string& location);

// Opens the book at `location`. `merchant` names the merchant that writes (its exchanges are
// marked with it); `notice` takes the server book's lines for the log (UTF-8). Raises
// EOrderBook.
std::unique_ptr<IOrderBook> OpenOrderBook(const std::string& location, TBookAccess access,
                                          const std::string& merchant = {},
                                          std::function<void(const std::string&)> notice = {});

} // namespace velkor
