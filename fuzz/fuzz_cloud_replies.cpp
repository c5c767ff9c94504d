// A cloud service reply body: read as the client reads every action's reply,
// then its data as the message board reads its rows. A failed reply throws CloudError (a std::exception), as the
// callers expect; the readers of the data must take any value.
#include "brindle_cloud/message_board_view.h"
#include "cloud_api/cloud_action_reply.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    using namespace brindle;
    CloudActionReply reply;
    reply.status = 200;
    reply.text.assign(reinterpret_cast<const char*>(data), size);
    Json result;
    try {
        result = reply.data();
    } catch (const std::exception&) {
        return 0;
    }
    if (auto rows = cloud::message_rows(result)) {
        cloud::compose_message_board(*rows, cloud::MessageFilter::all, "甲");
        cloud::compose_message_board(*rows, cloud::MessageFilter::replied, "default");
    }
    return 0;
}
