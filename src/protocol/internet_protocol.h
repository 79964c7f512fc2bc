#pragma once
// The shape of a URL protocol handler and of the sink it reports to, as the namespace layer drives
// them: one handler object per request; Start, Read until S_FALSE, Terminate.

#include <cstdint>
#include <memory>
#include <string_view>

#include "com_types.h"

namespace ebook {

class IInternetProtocolSink {
 public:
  virtual ~IInternetProtocolSink() = default;
  virtual void ReportData(uint32_t grfBSCF, uint32_t progress, uint32_t progress_max) = 0;
  virtual void ReportResult(HRESULT result, uint32_t error, const char* text) = 0;
};

class IInternetProtocol {
 public:
  virtual ~IInternetProtocol() = default;
  virtual HRESULT QueryInterface(const Guid& iid) const = 0;
  virtual HRESULT Start(std::u16string_view url, std::shared_ptr<IInternetProtocolSink> sink) = 0;
  virtual HRESULT Continue() = 0;
  virtual HRESULT Abort(HRESULT reason) = 0;
  virtual HRESULT Terminate() = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;
  virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* new_position) = 0;
  virtual HRESULT LockRequest() = 0;
  virtual HRESULT UnlockRequest() = 0;
};

}  // namespace ebook
