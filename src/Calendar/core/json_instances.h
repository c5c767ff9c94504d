#pragma once
// The JSON library's heavy templates for the program's Json type (the value
// itself, the text parser and writer, the number formatting), compiled once in
// json_instances.cpp instead of in every file that reads or writes JSON. Each
// of those files used to generate and optimise its own copy.
#include <nlohmann/json.hpp>

#include <string>

namespace brindle::json_instances {

using OrderedJson = nlohmann::ordered_json;
using CharInput = nlohmann::detail::iterator_input_adapter<const char*>;
using StringInput = nlohmann::detail::iterator_input_adapter<std::string::const_iterator>;
using DomReader = nlohmann::detail::json_sax_dom_parser<OrderedJson>;
using FilteringDomReader = nlohmann::detail::json_sax_dom_callback_parser<OrderedJson>;

} // namespace brindle::json_instances

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template class nlohmann::detail::serializer<brindle::json_instances::OrderedJson>;
extern template class nlohmann::detail::lexer<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>;
extern template class nlohmann::detail::lexer<brindle::json_instances::OrderedJson,
                                              brindle::json_instances::StringInput>;
extern template class nlohmann::detail::parser<brindle::json_instances::OrderedJson,
                                               brindle::json_instances::CharInput>;
extern template class nlohmann::detail::parser<brindle::json_instances::OrderedJson,
                                               brindle::json_instances::StringInput>;
extern template class nlohmann::detail::json_sax_dom_parser<brindle::json_instances::OrderedJson>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<brindle::json_instances::OrderedJson>;
extern template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>::sax_parse_internal(
    brindle::json_instances::DomReader*);
extern template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>::sax_parse_internal(
    brindle::json_instances::FilteringDomReader*);
extern template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson,
                         brindle::json_instances::StringInput>::sax_parse_internal(brindle::json_instances::DomReader*);
extern template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::StringInput>::
    sax_parse_internal(brindle::json_instances::FilteringDomReader*);
extern template void nlohmann::detail::dtoa_impl::grisu2<double>(char*, int&, int&, double);
