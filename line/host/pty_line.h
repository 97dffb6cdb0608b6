// fwx-modem's side of a pty as the line: the other side sets the speed
// (the pty carries it) and, where its port obeys XON/XOFF, stops at ours;
// what is written leaves at once.
#ifndef FWX_HOST_PTY_LINE_H
#define FWX_HOST_PTY_LINE_H

#include <memory>

#include "line/host/descriptor_line.h"
#include "line/host/pty_link.h"

namespace host {

class PtyLine final : public DescriptorLine {
 public:
  // Takes over the link and its master side.
  explicit PtyLine(std::unique_ptr<PtyLink> link);

  // What the other side opens.
  const std::string &slave_path() const { return link_->slave_path(); }

  bool paces_itself() const override { return false; }
  uint32_t carried_rate() const override;
  void far_end_arrived() override { link_->other_side_arrived(); }
  bool far_end_obeys_xon_xoff() const override { return link_->other_side_obeys_xon_xoff(); }

 private:
  // A pty whose other side closed.
  std::string failure(int error) const override;

  std::unique_ptr<PtyLink> link_;
};

}  // namespace host

#endif
