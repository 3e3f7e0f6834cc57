#include "content/content_pack.hpp"
