#pragma once

#include "access/AccessDialect.h"
#include "access/AccessNames.h"
#include "access/AccessSyntax.h"
#include "access/PlannerHints.h"

namespace accsql {

// Translates a parsed statement: its names resolved and typed (AccessNames),
// the SQLite text written by the Access rules, the planner's hints added
// (PlannerHints). Throws DatabaseError naming the token at fault.
Translation emitStatement(Select &select, const SchemaLookup &schema, const RowShare &share = {},
                          const PlannerFacts &facts = {});

} // namespace accsql
