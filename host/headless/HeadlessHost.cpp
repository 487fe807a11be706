/*
 * Drives one owned plug-in directly and keeps a log of the edits it reports. The constructor
 * attaches this object as the host before notifying the parameters, and the destructor detaches
 * it. Rate and block-size changes each hold the plug-in's lock across the setter and the reset
 * that follows. Without a plug-in, these calls and Process do nothing.
 */
#include "host/headless/HeadlessHost.h"

namespace plug {

HeadlessHost::HeadlessHost(std::unique_ptr<IPlugBase> plug) : plug_(std::move(plug)) {
  if (!plug_) return;
  plug_->SetHost(this);
  // Opening the effect: every parameter reaches the effect once, in index order.
  plug_->NotifyAllParameters();
}

HeadlessHost::~HeadlessHost() {
  // Members are destroyed in reverse order, edits_ before plug_. Detaching first keeps an edit
  // reported while the plug-in is being destroyed from reaching a dead vector.
  if (plug_) plug_->SetHost(nullptr);
}

void HeadlessHost::SetSampleRate(double rate) {
  if (!plug_) return;
  PluginLockGuard guard(plug_->Lock());
  plug_->SetSampleRate(rate);
  plug_->ResetFromHost();
}

void HeadlessHost::SetBlockSize(int frames) {
  if (!plug_) return;
  PluginLockGuard guard(plug_->Lock());
  plug_->SetBlockSize(frames);
  plug_->ResetFromHost();
}

void HeadlessHost::Process(double** inputs, double** outputs, int frames) {
  if (plug_) plug_->ProcessDouble(inputs, outputs, frames);
}

void HeadlessHost::Process(const double* input, double* output0, double* output1, int frames) {
  // The core reads inputs only; the arrays are non-const in the hook's signature.
  double* inputs[] = {const_cast<double*>(input)};
  double* outputs[] = {output0, output1};
  Process(inputs, outputs, frames);
}

void HeadlessHost::BeginEdit(int parameter_index) {
  edits_.push_back(Edit{Edit::kBegin, parameter_index, 0.0});
}

void HeadlessHost::PerformEdit(int parameter_index, double normalized) {
  edits_.push_back(Edit{Edit::kPerform, parameter_index, normalized});
}

void HeadlessHost::EndEdit(int parameter_index) {
  edits_.push_back(Edit{Edit::kEnd, parameter_index, 0.0});
}

}  // namespace plug
