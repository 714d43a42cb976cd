/*
 * Maps a column type to the type code a field reports, through one switch that keeps no state.
 */
#include "platform/type_codes.h"

#include "platform/constants.h"

namespace platform {

std::int32_t dataTypeCode(jet::ColumnType type) {
    switch (type) {
    case jet::ColumnType::Bool: return adBoolean;
    case jet::ColumnType::Byte: return adUnsignedTinyInt;
    case jet::ColumnType::Int: return adSmallInt;
    case jet::ColumnType::Long: return adInteger;
    case jet::ColumnType::Currency: return adCurrency;
    case jet::ColumnType::Single: return adSingle;
    case jet::ColumnType::Double: return adDouble;
    case jet::ColumnType::DateTime: return adDate;
    case jet::ColumnType::Binary: return adVarBinary;
    case jet::ColumnType::Text: return adVarWChar;
    case jet::ColumnType::Ole: return adLongVarBinary;
    case jet::ColumnType::Memo: return adLongVarWChar;
    case jet::ColumnType::Guid: return adGUID;
    case jet::ColumnType::Numeric: return adNumeric;
    // Shares its code with Binary, so a code cannot always be turned back into one column type.
    case jet::ColumnType::Internal: return adVarBinary;
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new enumerator lacks a case.
    return adEmpty;
}

}  // namespace platform
