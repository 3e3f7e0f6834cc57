#pragma once

#include <map>
#include <string>
#include <vector>

// Schema documents checked by an independent draft-07 validator: the
// system's python3 with python3-jsonschema, run on support/schema_check.py.
namespace test_support {

// One instance to validate against one of the documents.
struct SchemaCase {
    std::string schema;    // a document's file name
    std::string instance;  // JSON text
};

// Writes `documents` (file name to text) and `cases` into a fresh folder,
// runs the validator on it and returns its report, a line each: "schema NAME
// ok" or "schema NAME bad: ..." for every document in name order, then "case
// N valid" or "case N invalid: ..." for every case. Throws core::Error when
// the validator cannot run or fails.
std::vector<std::string> check_schemas(const std::map<std::string, std::string>& documents,
                                       const std::vector<SchemaCase>& cases);

}  // namespace test_support
