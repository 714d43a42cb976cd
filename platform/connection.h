// A connection to one Jet 4 database file, made from a connection text.
//
// Hold it in a std::shared_ptr: recordsets opened on it keep it alive, and it
// ends (releasing the file) when its last holder lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace jet {
class Database;
}

namespace platform {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database the text names ("Provider=Microsoft.Jet.OLEDB.4.0;
    // Data Source=<path>"). The data source runs to the end of the text.
    // On failure: sets Err() and throws Failure; State() stays closed.
    void Open(const std::string& connectionText, const std::string& user = {},
              const std::string& password = {}, std::int32_t options = -1);

    // adStateOpen (1) once Open succeeded, else adStateClosed (0).
    std::int32_t State() const;

    // The file this connection opened, as named in the connection text.
    const std::string& DataSource() const { return dataSource_; }

    // For recordsets: the open database, read-only or made writable on demand.
    // Throws Failure (with Err() set) when closed or when the file cannot be
    // opened for writing.
    std::shared_ptr<jet::Database> database();
    std::shared_ptr<jet::Database> writableDatabase();

private:
    std::string dataSource_;
    std::shared_ptr<jet::Database> database_;
};

}  // namespace platform
