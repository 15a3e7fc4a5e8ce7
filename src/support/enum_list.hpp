#pragma once
/// Expanders for enumerations written once, as a list macro `LIST(X)` of entries
/// `X(Member, fields...)`: expanding the one list with different expanders gives the
/// enumerators, the member names and the rows, so they cannot drift apart.

/// `Member,`: the entry's enumerator.
#define QEL_ENUMERATOR(member, ...) member,
/// `"Member",`: the entry's member name as text.
#define QEL_MEMBER_NAME(member, ...) #member,
/// `{"Member", fields...},`: a row whose first field is the member name, then the entry's fields.
#define QEL_NAMED_ROW(member, ...) {#member, __VA_ARGS__},
