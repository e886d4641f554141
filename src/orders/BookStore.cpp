// The choice of store, and the URI's password kept out of every line the programs write.
#include "orders/BookStore.h"

#include "orders/PgOrderBook.h"
#include "orders/SqliteOrderBook.h"

namespace velkor {

bool IsServerBook(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string MaskPassword(const std::string& location) {
    std::string text = location;
    // postgresql://user:secret@host/...: the user part ends at the last '@' of the authority.
    if (std::size_t scheme = text.find("://"); scheme != std::string::npos) {
        const std::size_t begin = scheme + 3;
        const std::size_t end = std::min(text.find_first_of("/?", begin), text.size());
        const std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        if (at != std::string::npos && at >= begin) {
            const std::size_t colon = text.find(':', begin);
            if (colon != std::string::npos && colon < at)
                text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // ...?password=secret&..., and password=secret in a key=value string.
    for (std::size_t from = 0;;) {
        std::size_t key = text.find("password=", from);
        if (key == std::string::npos) break;
        const std::size_t value = key + 9;
        std::size_t end = text.find_first_of("& ", value);
        if (end == std::string::npos) end = text.size();
        text.replace(value, end - value, "***");
        from = value + 3;
    }
    return text;
}

std::unique_ptr<IOrderBook> OpenOrderBook(const std::string& location, TBookAccess access,
                                          const std::string& merchant,
                                          std::function<void(const std::string&)> notice) {
    if (IsServerBook(location))
        return std::make_unique<TPgOrderBook>(location, access, merchant, std::move(notice));
    return std::make_unique<TSqliteOrderBook>(location, access);
}

} // namespace velkor
