#pragma once

// The JSON layer: free-form values, the strict reader, the writer and typed
// records. See json_codec.hpp for declaring how a record reads and writes.
#include "core/json_codec.hpp"
#include "core/json_messages.hpp"
#include "core/json_reader.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"
