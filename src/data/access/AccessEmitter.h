#pragma once

#include "data/access/AccessDialect.h"
#include "data/access/AccessNames.h"
#include "data/access/AccessSyntax.h"
#include "data/access/PlannerHints.h"

namespace accsql {

// Translates a parsed statement: its names resolved and typed (AccessNames),
// the SQLite text written by the Access rules, the planner's hints added
// (PlannerHints). Throws DatabaseError naming the token at fault.
Translation emitStatement(Select &select, const SchemaLookup &schema, const RowShare &share = {},
                          const PlannerFacts &facts = {});

} // namespace accsql
