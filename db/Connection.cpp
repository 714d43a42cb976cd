/*
 * Opens and closes recordsets on a Jet database file and reads their fields so that a null or a
 * failed read still gives a usable answer. Work that can fail runs inside Attempt, and the public
 * functions that use it clear the shared platform::Err() before they return. Callers therefore
 * learn of a failure from return values and output parameters, not from Err(). RecordExists pairs
 * OpenRecordset with CloseRecordset, while GetFieldValue and IsBlankText both rely on GroupOf to
 * decide what counts as text.
 */
#include "db/Connection.h"

#include "db/failure_path.h"
#include "platform/connection.h"
#include "platform/constants.h"
#include "platform/error_state.h"
#include "util/MsgBox_.h"

namespace db {

namespace {

enum class TypeGroup { Text, Date, Boolean, Other };

// The group decides what replaces a null and whether trimming applies. GUIDs count as text.
// Numeric types are not listed, so they fall to Other.
TypeGroup GroupOf(std::int32_t type) {
    using namespace platform;
    switch (type) {
    case adEmpty:
    case adBSTR:
    case adVariant:
    case adGUID:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        return TypeGroup::Text;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return TypeGroup::Date;
    case adBoolean:
        return TypeGroup::Boolean;
    default:
        return TypeGroup::Other;
    }
}

// Leading and trailing U+0020 only; the code units in between stay exact.
std::u16string TrimBlanks(const std::u16string& text) {
    // A text of blanks only has no first character to keep and becomes empty; otherwise " AB C "
    // becomes "AB C".
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return {};
    const auto last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

platform::Variant AsText(platform::Variant value, bool trim) {
    // A GUID comes as its braced text; text values keep their exact code units.
    if (!value.IsText())
        value = platform::Variant(value.ToString());
    // A reference into value, so value must not change while units is in use.
    const std::u16string& units = *value.TextUnits();
    // The test for an empty text comes before front() and back(), which are undefined on one.
    if (!trim || units.empty() || (units.front() != u' ' && units.back() != u' '))
        return value;  // nothing to trim: no copy
    return platform::Variant(TrimBlanks(units));
}

// The caller's default counts only for the text group, and only if it is text itself. A null
// number becomes 0 even when the default is 5, and a null date becomes the current time.
platform::Variant NullSubstitute(TypeGroup group, const platform::Variant& defaultValue) {
    switch (group) {
    case TypeGroup::Text:
        return defaultValue.IsText() ? defaultValue : platform::Variant(std::u16string());
    case TypeGroup::Date:
        return platform::Now();
    case TypeGroup::Boolean:
        return platform::Variant(false);
    case TypeGroup::Other:
        break;
    }
    return platform::Variant(std::int16_t{0});
}

}  // namespace

std::string JetConnectionString(const std::string& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
}

bool OpenRecordset(const std::string& path, const std::string& sql, RecordsetHandle& recordset,
                   std::string& errorDescription, std::int32_t& errorNumber, bool readOnly) {
    // Clears what an earlier operation left, so the number and description read below belong to
    // this call.
    platform::Err().Clear();
    bool result = false;
    std::shared_ptr<platform::Connection> connection;
    Attempt([&] {
        if (!recordset)
            recordset = std::make_shared<platform::Recordset>();
        connection = std::make_shared<platform::Connection>();
        connection->Open(JetConnectionString(path), "", "", platform::adConnectUnspecified);
        if (connection->State() == platform::adStateOpen) {
            // Must come before Open, as the cursor location only affects a later opening. The
            // client-side cursor holds the rows itself, which lets a read-only recordset be
            // detached from its connection below and still be read.
            recordset->SetCursorLocation(platform::adUseClient);
            recordset->Open(sql, connection, platform::adOpenForwardOnly,
                            readOnly ? platform::adLockReadOnly : platform::adLockOptimistic, platform::adCmdText);
            if (readOnly)
                recordset->SetActiveConnection(nullptr);
        }
        result = recordset->State() == platform::adStateOpen;
    });
    // Copied before the connection is released and the error state cleared, since the caller has
    // no other way to learn the cause.
    errorNumber = platform::Err().Number();
    errorDescription = platform::Err().Description();
    // An updatable recordset is now the connection's only holder.
    connection.reset();
    platform::Err().Clear();
    return result;
}

// An empty handle is left alone, so a second call after a successful close does nothing.
void CloseRecordset(RecordsetHandle& recordset) {
    if (!recordset)
        return;
    Attempt([&] {
        // Closing a recordset that is not open is an error in ADO, hence the test.
        if (recordset->State() == platform::adStateOpen)
            recordset->Close();
        recordset->SetActiveConnection(nullptr);
        recordset.reset();
    });
    platform::Err().Clear();
}

// Both "no row" and an error return false; failed, set from the error number, tells them apart. An
// error has then already been reported under the headline.
bool RecordExists(const std::string& path, const std::string& sql, const std::string& headline, bool& failed) {
    bool result = false;
    std::int32_t number = 0;
    std::string description;
    RecordsetHandle recordset;
    Attempt([&] {
        recordset = std::make_shared<platform::Recordset>();
        if (OpenRecordset(path, sql, recordset, description, number, true))
            result = !recordset->EndOfFile();
        else
            util::ReportError(description, headline, "");
    });
    failed = number != 0;
    CloseRecordset(recordset);
    platform::Err().Clear();
    return result;
}

platform::Variant GetFieldValue(platform::Field& field, const platform::Variant& defaultValue, bool trim) {
    // Stays the result if the read fails, so a failure gives the default unchanged, whatever the
    // field's type.
    platform::Variant result = defaultValue;
    Attempt([&] {
        platform::Variant value = field.Value();
        const TypeGroup group = GroupOf(field.Type());
        if (value.IsNull())
            result = NullSubstitute(group, defaultValue);
        else if (group == TypeGroup::Text)
            result = AsText(std::move(value), trim);
        else
            result = std::move(value);
    });
    platform::Err().Clear();
    return result;
}

// Answers whether GetFieldValue, given an empty default, would return an empty text. A null number
// is not blank, because it would become 0. True may also mean that the read failed.
bool IsBlankText(platform::Field& field) {
    bool blank = true;  // what GetFieldValue gives when the read fails: the empty default
    Attempt([&] {
        if (GroupOf(field.Type()) == TypeGroup::Text) {
            // Null becomes the empty default; a value of another kind (a GUID)
            // becomes a text that is never empty.
            blank = field.IsNullOrBlank();
        } else {
            field.Value();  // may fail, as GetFieldValue's read would
            blank = false;  // null becomes no text, and a value is none
        }
    });
    platform::Err().Clear();
    return blank;
}

}  // namespace db
