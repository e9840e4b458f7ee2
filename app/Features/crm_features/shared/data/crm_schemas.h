#pragma once

#include "Features/crm_features/shared/data/crm_record.h"

// Record shapes that several CRM answers share.
namespace crm::schemas {

// {id, name, created_at, updated_at, deleted_at, icon, color, company_id, system_name}: a status or look-up.
const RecordSchema &statusRecord();
// {message}: the message object of an answer.
const RecordSchema &message();
// {key, label, value}: a server-chosen display column of a row.
const RecordSchema &indexField();
// The paged list envelope {status, data: [page], message, errors} around one page shape.
RecordSchema pagedEnvelope(const char *name, const RecordSchema &page);
// The page object's twelve common keys, "data" holding rows of the given shape, then the extra fields.
RecordSchema pageObject(const char *name, const RecordSchema &row, std::vector<FieldRule> extra);
// {user: id text → name}: the data of a look-up answer.
const RecordSchema &lookupData();
// {status, data: {user: id text → name}, message (text), errors}: a look-up answer.
const RecordSchema &lookupAnswer();

} // namespace crm::schemas
