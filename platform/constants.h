// The numeric codes callers pass to and read from the platform objects.
#pragma once

#include <cstdint>

namespace platform {

// Object states.
inline constexpr std::int32_t adStateClosed = 0;
inline constexpr std::int32_t adStateOpen = 1;

// Connection.Open options.
inline constexpr std::int32_t adConnectUnspecified = -1;

// Recordset.CursorLocation.
inline constexpr std::int32_t adUseServer = 2;
inline constexpr std::int32_t adUseClient = 3;

// Recordset.Open cursor types.
inline constexpr std::int32_t adOpenForwardOnly = 0;
inline constexpr std::int32_t adOpenKeyset = 1;
inline constexpr std::int32_t adOpenDynamic = 2;
inline constexpr std::int32_t adOpenStatic = 3;

// Recordset.Open lock types.
inline constexpr std::int32_t adLockReadOnly = 1;
inline constexpr std::int32_t adLockPessimistic = 2;
inline constexpr std::int32_t adLockOptimistic = 3;

// Recordset.Open options.
inline constexpr std::int32_t adCmdText = 1;

// Field.Type (DataTypeEnum) codes of the column types the engine knows.
inline constexpr std::int32_t adEmpty = 0;
inline constexpr std::int32_t adSmallInt = 2;         // Integer
inline constexpr std::int32_t adInteger = 3;          // Long Integer
inline constexpr std::int32_t adSingle = 4;
inline constexpr std::int32_t adDouble = 5;
inline constexpr std::int32_t adCurrency = 6;
inline constexpr std::int32_t adDate = 7;
inline constexpr std::int32_t adBoolean = 11;
inline constexpr std::int32_t adUnsignedTinyInt = 17; // Byte
inline constexpr std::int32_t adGUID = 72;
inline constexpr std::int32_t adNumeric = 131;        // Decimal
inline constexpr std::int32_t adVarWChar = 202;       // Text
inline constexpr std::int32_t adLongVarWChar = 203;   // Memo
inline constexpr std::int32_t adVarBinary = 204;      // Binary
inline constexpr std::int32_t adLongVarBinary = 205;  // OLE Object

// Other Field.Type codes a caller may be handed by other providers; no
// column of ours has them.
inline constexpr std::int32_t adBSTR = 8;
inline constexpr std::int32_t adVariant = 12;
inline constexpr std::int32_t adChar = 129;
inline constexpr std::int32_t adWChar = 130;
inline constexpr std::int32_t adDBDate = 133;
inline constexpr std::int32_t adDBTime = 134;
inline constexpr std::int32_t adDBTimeStamp = 135;
inline constexpr std::int32_t adVarChar = 200;
inline constexpr std::int32_t adLongVarChar = 201;

}  // namespace platform
