#include "Calendar/core/json_instances.h"

template class nlohmann::basic_json<nlohmann::ordered_map>;
template class nlohmann::detail::serializer<brindle::json_instances::OrderedJson>;
template class nlohmann::detail::lexer<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>;
template class nlohmann::detail::lexer<brindle::json_instances::OrderedJson, brindle::json_instances::StringInput>;
template class nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>;
template class nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::StringInput>;
template class nlohmann::detail::json_sax_dom_parser<brindle::json_instances::OrderedJson>;
template class nlohmann::detail::json_sax_dom_callback_parser<brindle::json_instances::OrderedJson>;
template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>::sax_parse_internal(
    brindle::json_instances::DomReader*);
template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::CharInput>::sax_parse_internal(
    brindle::json_instances::FilteringDomReader*);
template bool
nlohmann::detail::parser<brindle::json_instances::OrderedJson,
                         brindle::json_instances::StringInput>::sax_parse_internal(brindle::json_instances::DomReader*);
template bool nlohmann::detail::parser<brindle::json_instances::OrderedJson, brindle::json_instances::StringInput>::
    sax_parse_internal(brindle::json_instances::FilteringDomReader*);
template void nlohmann::detail::dtoa_impl::grisu2<double>(char*, int&, int&, double);
