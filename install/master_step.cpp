// The Master step: is the service's row there, and if not, a copy of the
// template row under the new code and description.
#include "db/Connection.h"
#include "db/failure_path.h"
#include "install/UPS.h"
#include "install/existence_check.h"
#include "install/query_texts.h"
#include "platform/errors.h"
#include "util/MsgBox_.h"
#include "util/windowing.h"

namespace install {

namespace {

// ASCII letters only, whatever the user's locale: under a Turkish one the C
// library never turns 'i' into 'I', and the key columns would be copied.
std::string UpperCase(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// Fills the pending new row of `target` from the current row of `source`,
// column by column, and saves it.
void CopyTemplateRow(platform::Recordset& source, platform::Recordset& target, const std::string& Description,
                     const std::string& ServiceCode) {
    target.AddNew();
    platform::Fields& from = source.Fields();
    platform::Fields& to = target.Fields();
    const std::int32_t count = from.Count();
    for (std::int32_t i = 0; i < count; ++i) {
        util::Toolkit().SetStatusLine("Adding service settings " + std::to_string(i) + " of " +
                                      std::to_string(count));
        const auto position = static_cast<std::int16_t>(i);
        const std::string name = UpperCase(from.Item(position).Name());
        if (name == "SERVICE")
            to.Item(position).SetValue(platform::Variant(ServiceCode));
        else if (name == "DESCRIPTION")
            to.Item(position).SetValue(platform::Variant(Description));
        else
            to.Item(position).SetValue(from.Item(position));
    }
    // A Master of only the two key columns reads no template value, so the
    // missing template would go unnoticed: refuse it the same way.
    if (source.EndOfFile())
        platform::raise(platform::ErrorCode::NoCurrentRecord);
    target.Update();
}

}  // namespace

bool IsServiceInMaster(const std::string& ServiceCode, const std::string& path, bool& failed) {
    return ServiceFound(path, MasterCheckQuery(ServiceCode), failed);
}

bool AddToMasterTable(const std::string& Description, const std::string& ServiceCode, const std::string& Carrier,
                      const std::string& TemplateCode, const std::string& path) {
    const std::string sql = MasterTemplateQuery(TemplateCode);
    const std::string headline = "Failed to add " + Carrier + " '" + ServiceCode + "' service to Master table...";
    db::RecordsetHandle source = std::make_shared<platform::Recordset>();
    db::RecordsetHandle target = std::make_shared<platform::Recordset>();
    bool result = false;
    std::string description;
    std::int32_t number = 0;

    const bool opened = db::OpenRecordset(path, sql, source, description, number, true) &&
                        db::OpenRecordset(path, sql, target, description, number, false);
    if (!opened) {
        if (number != 0)
            util::ReportError(description, headline, "");
    } else if (db::Attempt([&] {
                   CopyTemplateRow(*source, *target, Description, ServiceCode);
                   util::Toolkit().SetStatusLine("Finished adding service successfully!");
                   result = true;
               })) {
        // Saved; nothing to report.
    } else {
        const std::string failure = platform::Err().Description();
        util::ReportError(failure, headline, "");
        util::Toolkit().SetStatusLine(failure);
    }
    db::CloseRecordset(source);
    db::CloseRecordset(target);
    platform::Err().Clear();
    return result;
}

}  // namespace install
